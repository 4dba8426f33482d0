#pragma once

#include <QAbstractProxyModel>
#include <QString>
#include <QStringList>

#include <vector>

#include <vantu2/basic_types.h>

class TransitionsModel;

// What the transitions panel lists of its model: optionally no transitions to IDLE, only rows
// inside the model's cut range, and only names that have every include word and no exclude
// word of the filter text (case ignored). The rows keep the model's order. With no filter set it
// passes every row through and holds nothing per row; with one, one int per row shown, as a
// log's model may have millions.
class TransitionsFilterModel : public QAbstractProxyModel
{
  Q_OBJECT

public:
  TransitionsFilterModel(TransitionsModel* model, QObject* parent = nullptr);
  ~TransitionsFilterModel() override;

  // An unchanged text does not re-filter.
  void setFilter(const QString& text);
  void setHideIdleStatus(bool hide);
  bool hideIdleStatus() const { return _hide_idle; }
  void setTimeRange(bool enable, Microseconds start, Microseconds duration);

  QModelIndex mapFromSource(const QModelIndex& source) const override;
  QModelIndex mapToSource(const QModelIndex& proxy) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;

protected:
  virtual bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const;

private:
  // Whether any filter is set; the rows follow once refiltered.
  bool wantsFilter() const;
  // Tests every row again; views keep their current and selected rows where these stay shown.
  void refilter();
  // Appends to `rows` the shown rows from `first` on.
  void collectRows(int first, std::vector<int>& rows) const;
  void onRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
  void onRowsInserted(const QModelIndex& parent, int first, int last);
  void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

  TransitionsModel* _model;
  bool _hide_idle = false;
  QString _filter;
  QStringList _filter_in;
  QStringList _filter_out;
  bool _time_filter = false;
  // The model's rows shown, ascending; only while `_filtering`.
  bool _filtering = false;
  std::vector<int> _rows;
};
