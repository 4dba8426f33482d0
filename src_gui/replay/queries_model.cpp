/*
 * Presents a vector of shared queries as a table, where a query's row is its place in the vector
 * and its order number is the key the vector is sorted by. A drag stores its source row in the
 * mime data; the drop turns the gap it lands in into a destination row and calls move, which
 * exchanges order numbers and sorts again. Adding a query first renumbers the others by row.
 * Changes to the rows stand between Qt's begin and end calls, which views need to keep their
 * indexes right.
 */
#include "replay/queries_model.h"

#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>
#include <utility>

namespace
{
constexpr int kColumnVisible = 0;
constexpr int kColumnType = 1;
constexpr int kColumnFilter = 2;
// The last column, 3, has no constant of its own: it yields only the statistics tooltip and keeps
// the base flags, so it offers neither drag nor drop.
constexpr int kColumnCount = 4;
const QString kSourceRowFormat = QStringLiteral("source_row");

QString statisticsText(const vantu::LogQuery& query)
{
  // arg() fills the lowest-numbered marker left, so the jump from %0 to %2 does not matter and the
  // values land in the order given.
  return QStringLiteral("- Type: %0\n- Total Time in RUNNING state: %2 Milliseconds\n- Number of Successes: %3\n"
                        "- Number of Failures: %4")
      .arg(QString::fromStdString(query.info.typeStr()))
      .arg(query.results.running_duration.count() / 1000)
      .arg(query.results.success_count)
      .arg(query.results.failure_count);
}

QString typeLetter(vantu::QueryInfo::Type type)
{
  switch (type)
  {
    case vantu::QueryInfo::NodeType:
      return QStringLiteral("T");
    case vantu::QueryInfo::InstanceName:
      return QStringLiteral("N");
  }
  // Reached by a type other than these two, which a query file can bring in.
  return {};
}

QVariant visibleData(const vantu::LogQuery& query, int role)
{
  switch (role)
  {
    case Qt::ToolTipRole:
      return query.visible ? QStringLiteral("Shows the results in the timeline\nToggle the checkbox to hide")
                           : QStringLiteral("Toggle the checkbox to show the results in the timeline");
    case Qt::CheckStateRole:
      return query.visible ? Qt::Checked : Qt::Unchecked;
    default:
      return {};
  }
}
}  // namespace

QueriesModel::QueriesModel(QObject* parent)
  : QAbstractTableModel(parent)
{
}

int QueriesModel::rowCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : int(_queries.size());
}

int QueriesModel::columnCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant QueriesModel::data(const QModelIndex& index, int role) const
{
  if (!isValid(index))
  {
    return {};
  }
  const vantu::LogQuery& query = *_queries[std::size_t(index.row())];
  if (index.column() == kColumnVisible)
  {
    return visibleData(query, role);
  }
  switch (role)
  {
    case Qt::ToolTipRole:
      return statisticsText(query);
    case Qt::DisplayRole:
      if (index.column() == kColumnType)
      {
        return typeLetter(query.info.type);
      }
      if (index.column() == kColumnFilter)
      {
        return QString::fromStdString(query.info.filter);
      }
      return {};
    case Qt::FontRole:
      if (index.column() == kColumnType)
      {
        QFont font;
        font.setBold(true);
        return font;
      }
      return {};
    default:
      return {};
  }
}

QVariant QueriesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
  {
    return {};
  }
  // Looked up by section, so there must be one text per column, in column order.
  static const QStringList toolTips{"Show the results in the timeline", "Filter type:\nT for Node Type,\nN for Instance Name",
                                    "Filter content", "Color in the timeline"};
  switch (role)
  {
    case Qt::DisplayRole:
      return section == kColumnFilter ? QStringLiteral("Filter") : QString();
    case Qt::ToolTipRole:
      return toolTips[section];
    default:
      return {};
  }
}

Qt::ItemFlags QueriesModel::flags(const QModelIndex& index) const
{
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (!index.isValid())
  {
    // The empty area below the rows takes drops too.
    return flags | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  }
  switch (index.column())
  {
    case kColumnVisible:
      return flags | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable;
    case kColumnType:
    case kColumnFilter:
      return flags | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    default:
      return flags;
  }
}

bool QueriesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
  if (!isValid(index) || index.column() != kColumnVisible || role != Qt::CheckStateRole)
  {
    return QAbstractTableModel::setData(index, value, role);
  }
  // Changes the shared query itself, so other holders of the pointer see the new value; the signal
  // makes the views repaint the box.
  _queries[std::size_t(index.row())]->visible = value.toInt() == Qt::Checked;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::DropActions QueriesModel::supportedDropActions() const
{
  return Qt::MoveAction;
}

QStringList QueriesModel::mimeTypes() const
{
  return QAbstractTableModel::mimeTypes() << kSourceRowFormat;
}

QMimeData* QueriesModel::mimeData(const QModelIndexList& indexes) const
{
  if (indexes.isEmpty())
  {
    return nullptr;
  }
  QMimeData* data = QAbstractTableModel::mimeData(indexes);
  if (data == nullptr)
  {
    data = new QMimeData;
  }
  QByteArray row;
  QDataStream stream(&row, QIODevice::WriteOnly);
  // Written as qint32 because dropMimeData reads that type back. Only the first index counts, so
  // dragging several rows moves one.
  stream << qint32(indexes.first().row());
  data->setData(kSourceRowFormat, row);
  return data;
}

bool QueriesModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const
{
  return data != nullptr && data->hasFormat(kSourceRowFormat) && !parent.isValid();
}

bool QueriesModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                const QModelIndex& parent)
{
  if (!canDropMimeData(data, action, row, column, parent))
  {
    return false;
  }
  QDataStream stream(data->data(kSourceRowFormat));
  qint32 source = -1;
  stream >> source;
  // The row of a drop names the gap before that row, and -1 the area below the last one. Taking
  // the source out shifts later gaps up by one: in A B C, dropping A into gap 2 gives destination
  // 1, hence B A C.
  int destination = row == -1 ? rowCount() : row;
  if (source < destination)
  {
    --destination;
  }
  // Both gaps beside a row lead back to it: row 1 dropped into gap 1 or gap 2 gives destination 1,
  // and nothing moves. A source outside the table is refused by move.
  return source != destination && move(source, destination);
}

void QueriesModel::addQuery(vantu::LogQuery::Ptr query)
{
  const int row = rowCount();
  beginInsertRows({}, row, row);
  // Closes the gaps that removals leave. With orders 0 and 2 the new query, at row 2, would
  // otherwise share its order with the second one.
  updateOrders();
  query->order = row;
  _queries.push_back(std::move(query));
  endInsertRows();
}

vantu::LogQuery::Ptr QueriesModel::query(const QModelIndex& index) const
{
  return isValid(index) ? _queries[std::size_t(index.row())] : nullptr;
}

int QueriesModel::uid(const QModelIndex& index) const
{
  return isValid(index) ? _queries[std::size_t(index.row())]->info.uid : -1;
}

void QueriesModel::remove(const QModelIndex& index)
{
  if (!isValid(index))
  {
    return;
  }
  const int row = index.row();
  beginRemoveRows({}, row, row);
  // Drops only the model's reference; a query held elsewhere lives on.
  _queries.erase(_queries.begin() + row);
  endRemoveRows();
}

bool QueriesModel::move(int from, int to)
{
  const int rows = rowCount();
  if (from == to || from < 0 || to < 0 || from >= rows || to >= rows)
  {
    return false;
  }
  // Qt wants the row before which the moved one goes, counted before the move: 0 to 2 passes 3,
  // while 2 to 0 passes 0.
  beginMoveRows({}, from, from, {}, from < to ? to + 1 : to);
  // One neighbour at a time, so that the rows between keep their relative order.
  const int step = from < to ? 1 : -1;
  // Moving 0 to 2 turns A B C into B A C, then B C A. The sort after each swap puts the moved
  // query at the row where the next step expects it. Order numbers only change hands, so gaps
  // among them stay.
  for (int row = from; row != to; row += step)
  {
    std::swap(_queries[std::size_t(row)]->order, _queries[std::size_t(row + step)]->order);
    updateSort();
  }
  endMoveRows();
  return true;
}

void QueriesModel::clear()
{
  beginResetModel();
  _queries.clear();
  endResetModel();
}

void QueriesModel::updateOrders()
{
  for (std::size_t row = 0; row < _queries.size(); ++row)
  {
    // Takes the vector's sequence as given and fits the numbers to it, the reverse of updateSort.
    _queries[row]->order = int(row);
  }
}

void QueriesModel::updateSort()
{
  // Being stable, the sort leaves queries with equal orders in their present sequence.
  std::ranges::stable_sort(_queries, {}, [](const vantu::LogQuery::Ptr& query) { return query->order; });
}

bool QueriesModel::isValid(const QModelIndex& index) const
{
  // Callers index _queries without further checks after this. An index kept from before a change
  // still passes if its row exists, but may then mean another query.
  return index.isValid() && index.model() == this && index.row() >= 0 && index.row() < rowCount() &&
         index.column() >= 0 && index.column() < kColumnCount;
}
