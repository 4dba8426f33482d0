#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <vantu2/basic_types.h>

class TransitionsModel;

// What the transitions panel lists of its model: optionally no transitions to IDLE, only rows
// inside the model's cut range, and only names that have every include word and no exclude
// word of the filter text (case ignored).
class TransitionsFilterModel : public QSortFilterProxyModel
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

protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
  TransitionsModel* _model;
  bool _hide_idle = false;
  QString _filter;
  QStringList _filter_in;
  QStringList _filter_out;
  bool _time_filter = false;
};
