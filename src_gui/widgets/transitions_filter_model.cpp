/*
 * Shows the rows of a transitions model that pass an idle switch, a time range and a set of words.
 * With no filter active, proxy and source rows have the same numbers and no row list is kept;
 * otherwise `_rows` holds the source row of each shown row in ascending order. A changed setting
 * runs through `refilter`, which rebuilds that list and moves the persistent indexes along.
 * Appended rows are only tested themselves, and a model reset rebuilds the list from the start.
 */
#include "widgets/transitions_filter_model.h"

#include <QElapsedTimer>
#include <QDebug>

#include <algorithm>

#include "utils/filter_words.h"
#include "utils/transitions_model.h"

namespace
{
constexpr qint64 kSlowFilterMs = 100;
}  // namespace

TransitionsFilterModel::TransitionsFilterModel(TransitionsModel* model, QObject* parent)
  : QAbstractProxyModel(parent)
  , _model(model)
{
  setSourceModel(model);
  // The model's rows only grow at its end or go all at once.
  connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &TransitionsFilterModel::onRowsAboutToBeInserted);
  connect(model, &QAbstractItemModel::rowsInserted, this, &TransitionsFilterModel::onRowsInserted);
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TransitionsFilterModel::beginResetModel);
  // The filter settings outlive a reset, so the list is rebuilt from them before the views are
  // told that the reset is over and start asking for rows.
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    _rows.clear();
    _filtering = wantsFilter();
    if (_filtering)
    {
      collectRows(0, _rows);
    }
    endResetModel();
  });
  connect(model, &QAbstractItemModel::dataChanged, this, &TransitionsFilterModel::onDataChanged);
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
  // Emptied first so that no word of the former text can carry over.
  _filter_in.clear();
  _filter_out.clear();
  GetInOutFilters(_filter, _filter_in, _filter_out);
  refilter();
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
    refilter();
  }
}

// The model gets the range even while the time filter is off. Nothing is refiltered in that case,
// as the later switch to on does it anyway.
void TransitionsFilterModel::setTimeRange(bool enable, Microseconds start, Microseconds duration)
{
  const bool cutChanged = _model->setTimeRange(start, duration);
  if (enable != _time_filter || (enable && cutChanged))
  {
    _time_filter = enable;
    refilter();
  }
}

// Relies on `_rows` being sorted. With {2, 5, 9}, source row 5 becomes proxy row 1; for row 6 the
// search stops at 9, which is not equal, so the result is an invalid index that means "hidden".
QModelIndex TransitionsFilterModel::mapFromSource(const QModelIndex& source) const
{
  if (!source.isValid() || source.model() != _model)
  {
    return {};
  }
  if (!_filtering)
  {
    return createIndex(source.row(), source.column());
  }
  const auto found = std::ranges::lower_bound(_rows, source.row());
  if (found == _rows.end() || *found != source.row())
  {
    return {};
  }
  return createIndex(int(found - _rows.begin()), source.column());
}

// The inverse is a plain lookup: with {2, 5, 9}, proxy row 1 is source row 5. The index must come
// from the current `_rows`, as an older one could name another row or lie past the end.
QModelIndex TransitionsFilterModel::mapToSource(const QModelIndex& proxy) const
{
  if (!proxy.isValid() || proxy.model() != this)
  {
    return {};
  }
  return _model->index(_filtering ? _rows[std::size_t(proxy.row())] : proxy.row(), proxy.column());
}

QModelIndex TransitionsFilterModel::index(int row, int column, const QModelIndex& parent) const
{
  if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
  {
    return {};
  }
  return createIndex(row, column);
}

QModelIndex TransitionsFilterModel::parent(const QModelIndex&) const
{
  return {};
}

// The table is flat, so a valid parent has no children.
int TransitionsFilterModel::rowCount(const QModelIndex& parent) const
{
  if (parent.isValid())
  {
    return 0;
  }
  return _filtering ? int(_rows.size()) : _model->rowCount();
}

int TransitionsFilterModel::columnCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : _model->columnCount();
}

// Cheap tests come first. Every word of `_filter_in` must occur in the name and none of
// `_filter_out` may, without regard to case: with "move" in and "arm" out, "MoveBase" passes and
// "MoveArm" does not.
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

// Judged by the words found and not by the text, so a text that yields no words leaves the model
// unfiltered.
bool TransitionsFilterModel::wantsFilter() const
{
  return _hide_idle || _time_filter || !_filter_in.isEmpty() || !_filter_out.isEmpty();
}

// Reported as a layout change and not as a reset, so that views keep their selection and current
// row where these are still shown.
void TransitionsFilterModel::refilter()
{
  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  QModelIndexList sources;
  sources.reserve(before.size());
  for (const QModelIndex& index : before)
  {
    // Must run while the old `_rows` is in place, just as the way back needs the new one. If {2,
    // 5, 9} becomes {5, 9}, an index at proxy row 1 goes through source row 5 to proxy row 0, and
    // one at row 0 becomes invalid.
    sources << mapToSource(index);
  }
  // Nothing per row is kept while every row shows.
  std::vector<int>().swap(_rows);
  _filtering = wantsFilter();
  if (_filtering)
  {
    collectRows(0, _rows);
  }
  QModelIndexList after;
  after.reserve(sources.size());
  for (const QModelIndex& source : sources)
  {
    after << mapFromSource(source);
  }
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

// Walks upwards and appends, which keeps `rows` sorted for the binary searches. It runs to the end
// of the model, so `first` alone marks what is new.
void TransitionsFilterModel::collectRows(int first, std::vector<int>& rows) const
{
  const int count = _model->rowCount();
  for (int row = first; row < count; ++row)
  {
    if (filterAcceptsRow(row, QModelIndex()))
    {
      rows.push_back(row);
    }
  }
}

// While filtering, nothing can be announced yet, because the new rows are not in the model and
// cannot be tested. `_filtering` must not change before `onRowsInserted`, or the begin and end
// calls would no longer pair up.
void TransitionsFilterModel::onRowsAboutToBeInserted(const QModelIndex& parent, int first, int last)
{
  if (!parent.isValid() && !_filtering)
  {
    beginInsertRows(QModelIndex(), first, last);
  }
}

void TransitionsFilterModel::onRowsInserted(const QModelIndex& parent, int first, int)
{
  if (parent.isValid())
  {
    return;
  }
  if (!_filtering)
  {
    endInsertRows();
    return;
  }
  std::vector<int> added;
  collectRows(first, added);
  // With nothing to show, the announced range would end before it starts, which `beginInsertRows`
  // does not allow.
  if (added.empty())
  {
    return;
  }
  // The model's rows are in already; the views learn of the shown ones now.
  beginInsertRows(QModelIndex(), int(_rows.size()), int(_rows.size() + added.size()) - 1);
  _rows.insert(_rows.end(), added.begin(), added.end());
  endInsertRows();
}

void TransitionsFilterModel::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                           const QList<int>& roles)
{
  const bool namesChanged =
    topLeft.column() <= TransitionsModel::NameColumn && bottomRight.column() >= TransitionsModel::NameColumn;
  if (namesChanged && (!_filter_in.isEmpty() || !_filter_out.isEmpty()))
  {
    // The words are tested against the names shown.
    refilter();
  }
  // Rows match one to one here, so both corners map directly.
  if (!_filtering)
  {
    emit dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight), roles);
    return;
  }
  // Narrows the source range to the shown rows in it. With {2, 5, 9}, a change of rows 3 to 8
  // gives positions 1 and 2, so only proxy row 1 is reported; rows 6 to 8 give 2 and 2, and
  // nothing is emitted.
  const auto first = std::ranges::lower_bound(_rows, topLeft.row());
  const auto last = std::ranges::upper_bound(_rows, bottomRight.row());
  if (first < last)
  {
    emit dataChanged(createIndex(int(first - _rows.begin()), topLeft.column()),
                     createIndex(int(last - _rows.begin()) - 1, bottomRight.column()), roles);
  }
}
