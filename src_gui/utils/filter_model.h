#pragma once

#include <QSortFilterProxyModel>

// Text filter for tree-shaped models: a row stays when it, an ancestor or a descendant
// matches. Rows above the filter level (1: the top level, 2: the first two levels) always stay.
class FilterModel : public QSortFilterProxyModel
{
  Q_OBJECT

public:
  explicit FilterModel(QObject* parent = nullptr);

  void setFilter(const QString& text);
  void setFilterLevel(int level);

  // The display text of the source index contains the filter text, ignoring case.
  bool filterAccepted(const QModelIndex& source_index) const;

protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
  QString filter;
  int _filter_level = 1;
};
