/*
 * Serves a table of node status changes and tracks which rows lie in a chosen time window. Rows
 * come either as a shared log through setLogRows or one by one through addTransition, and the
 * previous statuses are kept in a parallel array that must grow with them. setTimeRange finds the
 * window by binary search, which needs time order. While the rows are in order, row numbers serve
 * as positions; once they are not, a sorted index and its inverse, the rank, translate between the
 * two. The rows themselves are never reordered.
 */
#include "utils/transitions_model.h"

#include <QColor>

#include <algorithm>
#include <limits>
#include <numeric>
#include <ranges>

#include "data_controller.h"
#include "utils/transition_time_text.h"

namespace
{
QVariant statusColor(BT::NodeStatus status)
{
  switch (status)
  {
    case BT::NodeStatus::IDLE:
      return QColor(222, 222, 222);
    case BT::NodeStatus::RUNNING:
      return QColor(255, 140, 0);
    case BT::NodeStatus::SUCCESS:
      return QColor(46, 194, 126);
    case BT::NodeStatus::FAILURE:
      return QColor(220, 50, 50);
    // An empty QVariant leaves the text colour to the view.
    default:
      return {};
  }
}

QString statusText(BT::NodeStatus status)
{
  const char* text = BT::toStr(status);
  return text != nullptr ? QString(text) : QString("");
}

struct Header
{
  const char* title;
  const char* toolTip;
};

// Indexed by section number, so the order must match the model's column constants. The column
// count follows from this array.
constexpr Header kHeaders[] = {
  {"Time", "Timestamp in seconds, relative to the first transition"},
  {"Node Name", "Node Name"},
  {"Prev", "Previous Status"},
  {"Status", "Current Status"},
};
constexpr int kColumns = int(std::size(kHeaders));
}  // namespace

TransitionsModel::TransitionsModel(DataController* controller, QObject* parent)
  : QAbstractTableModel(parent)
  , _data_controller(controller)
{
}

TransitionsModel::~TransitionsModel() = default;

void TransitionsModel::reserveMemory(std::size_t size)
{
  _own_rows.reserve(size);
  _prev_statuses.reserve(size);
}

// The full name is worked out here and stored, so switching the display later only picks the other
// map. It reflects what the data controller knows at this moment.
void TransitionsModel::setNodeName(uint16_t uid, const QString& nodeName)
{
  _node_names.insert(uid, nodeName);
  _node_full_names.insert(uid, fullName(uid, nodeName));
}

void TransitionsModel::setLogRows(std::shared_ptr<const std::vector<vantu::LogTransition>> rows)
{
  _own_rows = {};
  _log_rows = std::move(rows);
  const std::vector<vantu::LogTransition>& transitions = *_log_rows;
  _prev_statuses.assign(transitions.size(), std::uint8_t(BT::NodeStatus::IDLE));
  // One slot for each possible 16-bit uid makes the lookup a plain array access. All start as
  // IDLE, so a node going to RUNNING and then SUCCESS gets the previous statuses IDLE and RUNNING.
  std::vector<std::uint8_t> previous(std::size_t{std::numeric_limits<uint16_t>::max()} + 1,
                                     std::uint8_t(BT::NodeStatus::IDLE));
  // One pass over the rows, which a log may bring by the million, also tells their order.
  bool sorted = true;
  for (std::size_t row = 0; row < transitions.size(); ++row)
  {
    std::uint8_t& before = previous[transitions[row].node_uid];
    _prev_statuses[row] = before;
    before = std::uint8_t(transitions[row].status);
    // Equal timestamps count as in order.
    sorted &= row == 0 || transitions[row - 1].timestamp <= transitions[row].timestamp;
  }
  _sorted_rows.clear();
  _rank.clear();
  _out_of_order = !sorted;
  if (_out_of_order)
  {
    buildSortedIndex();
  }
}

// Appends one row. With live false no model signals are sent, which lets addLiveTransitions wrap a
// whole batch in a single notification. The name is used only for a uid not seen before.
void TransitionsModel::addTransition(Microseconds timestamp, int uid, const QString& nodeName,
                                     BT::NodeStatus status, BT::NodeStatus statusPrev, bool live)
{
  const vantu::LogTransition row{timestamp, uint16_t(uid), status};
  if (!_node_names.contains(row.node_uid))
  {
    setNodeName(row.node_uid, nodeName);
  }
  if (_log_rows)
  {
    // A log's rows are not ours to extend.
    _own_rows = *_log_rows;
    _log_rows.reset();
  }
  // Only the first row that breaks the order builds the index here. If 15 arrives after 10, 20,
  // 30, the old rows get ranks 0, 1, 2 and the new one has none until computeCutRange notices the
  // differing sizes and sorts again.
  if (!_out_of_order && !_own_rows.empty() && timestamp < _own_rows.back().timestamp)
  {
    // The rows so far are in order: their ranks are their row numbers, so the current cut
    // range keeps meaning the same rows.
    buildSortedIndex();
    _out_of_order = true;
  }
  const int count = int(_own_rows.size());
  if (live)
  {
    beginInsertRows(QModelIndex(), count, count);
  }
  // Both arrays grow between the begin and end signals, so a view never sees a row without its
  // previous status.
  _own_rows.push_back(row);
  _prev_statuses.push_back(std::uint8_t(statusPrev));
  if (live)
  {
    endInsertRows();
  }
}

void TransitionsModel::addLiveTransitions(const std::vector<NewTransition>& rows)
{
  if (rows.empty())
  {
    return;
  }
  const int count = rowCount();
  // The last row is inclusive: three rows added to ten are announced as 10 to 12. An empty batch
  // would give a last row before the first, hence the early return.
  beginInsertRows(QModelIndex(), count, count + int(rows.size()) - 1);
  for (const NewTransition& row : rows)
  {
    addTransition(row.timestamp, row.uid, row.nodeName, row.status, row.prevStatus, false);
  }
  endInsertRows();
}

// Drops the rows and their order index; node names and the time window stay.
void TransitionsModel::clear()
{
  beginResetModel();
  _own_rows.clear();
  _log_rows.reset();
  _prev_statuses.clear();
  _out_of_order = false;
  _sorted_rows.clear();
  _rank.clear();
  endResetModel();
}

void TransitionsModel::setShowFullname(bool show)
{
  _show_fullname = show;
  if (!rows().empty())
  {
    emit dataChanged(index(0, NameColumn), index(rowCount() - 1, NameColumn), {Qt::DisplayRole});
  }
}

// Returns true only when the positions of the cut change, which a slightly different window need
// not cause. Repeating the same window returns at once without a search.
bool TransitionsModel::setTimeRange(Microseconds start, Microseconds duration)
{
  if (start == _start_time && duration == _duration)
  {
    return false;
  }
  _start_time = start;
  _duration = duration;
  const std::pair<int, int> before = cutRange();
  computeCutRange();
  return cutRange() != before;
}

// The range is half open and counts positions in time order. These equal row numbers only while
// the rows are in order, so isInCutRange is the test to use for a row.
std::pair<int, int> TransitionsModel::cutRange() const
{
  return {_start_index, _end_index};
}

bool TransitionsModel::isInCutRange(int row) const
{
  if (!_out_of_order)
  {
    return row >= _start_index && row < _end_index;
  }
  // Rows added after the window was searched have no rank and lie outside, as in order.
  if (row < 0 || std::size_t(row) >= _rank.size())
  {
    return false;
  }
  return _rank[row] >= _start_index && _rank[row] < _end_index;
}

TransitionsModel::FullRow TransitionsModel::getFullRow(int row) const
{
  const vantu::LogTransition& transition = rows()[row];
  // The name is passed as a pointer to the stored string, so it should be used before the names
  // change. The row is not range-checked.
  return {transition.timestamp, transition.node_uid, &shownName(transition.node_uid), transition.status};
}

Microseconds TransitionsModel::timestamp(int row) const
{
  return rows()[row].timestamp;
}

BT::NodeStatus TransitionsModel::status(int row) const
{
  return rows()[row].status;
}

uint16_t TransitionsModel::uid(int row) const
{
  return rows()[row].node_uid;
}

int TransitionsModel::rowCount(const QModelIndex&) const
{
  return int(rows().size());
}

int TransitionsModel::columnCount(const QModelIndex&) const
{
  return kColumns;
}

QVariant TransitionsModel::data(const QModelIndex& index, int role) const
{
  // This check also protects the access to the first row below, since an empty model has no valid
  // row.
  if (index.row() < 0 || index.row() >= rowCount() || index.column() < 0 || index.column() >= kColumns)
  {
    return {};
  }
  const vantu::LogTransition& row = rows()[index.row()];
  // Offsets count from row 0, which need not be the earliest, so a row with an older timestamp
  // shows a negative time.
  const Microseconds first = rows().front().timestamp;
  switch (index.column())
  {
    case TimeColumn:
      switch (role)
      {
        case Qt::DisplayRole:
          return vantu::TransitionTimeText(row.timestamp - first);
        case Qt::ToolTipRole:
          return vantu::TransitionTimeToolTip(row.timestamp, first);
        case RawRole:
          return QVariant::fromValue(row.timestamp);
        default:
          return {};
      }
    case NameColumn:
      switch (role)
      {
        case Qt::DisplayRole:
          return shownName(row.node_uid);
        case RawRole:
          return _node_names.value(row.node_uid);
        default:
          return {};
      }
    default:
    {
      // The two status columns share this branch and differ only in where the status comes from.
      const BT::NodeStatus status =
        index.column() == PrevColumn ? BT::NodeStatus(_prev_statuses[index.row()]) : row.status;
      switch (role)
      {
        case Qt::DisplayRole:
          return statusText(status);
        case Qt::ForegroundRole:
          return statusColor(status);
        case RawRole:
          return int(status);
        default:
          return {};
      }
    }
  }
}

QVariant TransitionsModel::headerData(int section, Qt::Orientation, int role) const
{
  if (section < 0 || section >= kColumns)
  {
    return {};
  }
  switch (role)
  {
    case Qt::DisplayRole:
      return QString(kHeaders[section].title);
    case Qt::ToolTipRole:
      return QString(kHeaders[section].toolTip);
    default:
      return {};
  }
}

// Falls back to the plain name without a controller or a known node. For instance "Move" with uid
// 7 in tree "Main" the result is "Move::7" for BRNCR_3 and "Main/Move" otherwise.
QString TransitionsModel::fullName(uint16_t uid, const QString& nodeName) const
{
  if (_data_controller == nullptr)
  {
    return nodeName;
  }
  const auto node = _data_controller->getNodeWithUID(uid);
  if (!node)
  {
    return nodeName;
  }
  const QString instance = QString::fromStdString(node->second);
  return _data_controller->format() == BT::BRNCR_3 ? QString("%1::%2").arg(instance).arg(uid)
                                                   : QString("%1/%2").arg(node->first.treeName, instance);
}

const QString& TransitionsModel::shownName(uint16_t uid) const
{
  // The function returns a reference, so an unknown uid needs an empty string that outlives the
  // call.
  static const QString unnamed;
  const auto& names = _show_fullname ? _node_full_names : _node_names;
  const auto found = names.find(uid);
  return found != names.end() ? found.value() : unnamed;
}

std::int64_t TransitionsModel::millisecondsFromFirst(Microseconds timestamp) const
{
  // Integer division drops the part below a millisecond: 2,999 µs gives 2. There must be at least
  // one row.
  return (timestamp - rows().front().timestamp).count() / 1000;
}

Microseconds TransitionsModel::sortedTimestamp(std::size_t position) const
{
  return _out_of_order ? rows()[_sorted_rows[position]].timestamp : rows()[position].timestamp;
}

void TransitionsModel::buildSortedIndex()
{
  const std::vector<vantu::LogTransition>& transitions = rows();
  _sorted_rows.resize(transitions.size());
  std::iota(_sorted_rows.begin(), _sorted_rows.end(), 0);
  // A stable sort keeps rows with equal timestamps in row order.
  std::ranges::stable_sort(_sorted_rows, {}, [&transitions](int row) { return transitions[row].timestamp; });
  _rank.resize(_sorted_rows.size());
  for (std::size_t position = 0; position < _sorted_rows.size(); ++position)
  {
    // The rank is the inverse of the sorted list: times 20, 30, 10 sort to rows 2, 0, 1, and the
    // ranks by row are 1, 2, 0.
    _rank[_sorted_rows[position]] = int(position);
  }
}

void TransitionsModel::computeCutRange()
{
  const std::size_t count = rows().size();
  // Rows added since the last sort show up as a size difference, so a series of late rows costs
  // one sort per search rather than one per row.
  if (_out_of_order && _sorted_rows.size() != count)
  {
    buildSortedIndex();
  }
  const auto positions = std::views::iota(std::size_t{0}, count);
  const auto start = std::ranges::partition_point(
    positions, [this](std::size_t p) { return sortedTimestamp(p) < _start_time; });
  // No row at or after the start: the cut is empty and sits behind the last row. An empty model
  // also ends here, before its first row would be read.
  if (start == positions.end())
  {
    _start_index = _end_index = int(count);
    return;
  }
  // Whole milliseconds from the first row, as the panel's spin boxes hold them.
  const std::int64_t endMs = millisecondsFromFirst(_start_time + _duration);
  // The end millisecond belongs to the window as a whole. With rows at 0, 1,500, 2,900 and 3,000
  // µs, start 0 and duration 2,000 µs, the limit is 2 ms; the row at 2,900 µs still counts as 2,
  // so the cut is 0 to 3, exclusive.
  const auto end = std::ranges::partition_point(
    std::ranges::subrange(start, positions.end()),
    [this, endMs](std::size_t p) { return millisecondsFromFirst(sortedTimestamp(p)) <= endMs; });
  _start_index = int(*start);
  _end_index = end == positions.end() ? int(count) : int(*end);
}
