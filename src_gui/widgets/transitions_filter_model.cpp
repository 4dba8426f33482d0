#include "widgets/transitions_filter_model.h"

#include <QElapsedTimer>
#include <QDebug>

#include "utils/filter_words.h"
#include "utils/transitions_model.h"

namespace
{
constexpr qint64 kSlowFilterMs = 100;
}  // namespace

TransitionsFilterModel::TransitionsFilterModel(TransitionsModel* model, QObject* parent)
  : QSortFilterProxyModel(parent)
  , _model(model)
{
  setSourceModel(model);
  setFilterKeyColumn(TransitionsModel::NameColumn);
}

TransitionsFilterModel::~TransitionsFilterModel() = default;

void TransitionsFilterModel::setFilter(const QString& text)
{
  QElapsedTimer timer;
  timer.start();
  if (text == _filter)
  {
    return;
  }
  _filter = text;
  _filter_in.clear();
  _filter_out.clear();
  GetInOutFilters(_filter, _filter_in, _filter_out);
  invalidate();
  if (timer.elapsed() > kSlowFilterMs)
  {
    qInfo().noquote() << QString("Transition filter took: %1ms").arg(timer.elapsed());
  }
}

void TransitionsFilterModel::setHideIdleStatus(bool hide)
{
  if (hide != _hide_idle)
  {
    _hide_idle = hide;
    invalidate();
  }
}

void TransitionsFilterModel::setTimeRange(bool enable, Microseconds start, Microseconds duration)
{
  const bool cutChanged = _model->setTimeRange(start, duration);
  if (enable != _time_filter || (enable && cutChanged))
  {
    _time_filter = enable;
    invalidate();
  }
}

bool TransitionsFilterModel::filterAcceptsRow(int source_row, const QModelIndex&) const
{
  if (_hide_idle && _model->status(source_row) == BT::NodeStatus::IDLE)
  {
    return false;
  }
  if (_time_filter && !_model->isInCutRange(source_row))
  {
    return false;
  }
  if (_filter_in.isEmpty() && _filter_out.isEmpty())
  {
    return true;
  }
  // Only the words need the row's name, the slower part of a row to find.
  const TransitionsModel::FullRow row = _model->getFullRow(source_row);
  for (const QString& word : _filter_in)
  {
    if (!row.name->contains(word, Qt::CaseInsensitive))
    {
      return false;
    }
  }
  for (const QString& word : _filter_out)
  {
    if (row.name->contains(word, Qt::CaseInsensitive))
    {
      return false;
    }
  }
  return true;
}
