/*
 * Turns a behaviour-tree canvas into JSON and back, for undo snapshots, for restoring them and for
 * pasting. The last snapshot is kept in parallel: node entries sorted by id, their JSON array, the
 * sorted edges and theirs, so that a new snapshot can reuse the objects of nodes that stayed as
 * they were. Nodes are told of through nodeChanged() as they change; a save then looks at those
 * alone, or compares the whole canvas when the list has been given up or a model was altered.
 * Restoring compares the stored objects with the canvas and rebuilds only the nodes whose content
 * differs. A pass number, raised when a save or restore begins, lets each model's cached XML be
 * checked once per run.
 */
#include "graph_model_serializer.h"

#include <QDebug>
#include <QJsonArray>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <optional>
#include <unordered_set>
#include <utility>

#include <bt_graphics/bt_node_item.h>
#include <bt_graphics/bt_scene_batch_guard.h>
#include <vantu2/node_instance.h>
#include <vantu2/xml_reader.h>
#include <vantu2/xml_writer.h>

#include "behaviortreegraphmodel.h"
#include "flags_lock_helper.h"
#include "graph_json_fields.h"
#include "graph_json_validation.h"
#include "widgets/node_internal_data.h"
#include "widgets/node_widget.h"

namespace graph_json = vantu::graph_json;
using BtGraphics::ConnectionId;
using BtGraphics::NodeId;

namespace
{

bool samePort(const vantu::PortModel& a, const vantu::PortModel& b)
{
  return a.name == b.name && a.direction == b.direction && a.default_value == b.default_value &&
         a.type_id == b.type_id && a.description == b.description;
}

// Ports are compared pairwise in order, so the same ports in another order make a different model.
// A field left out here could change without the cached XML being written anew.
bool sameModel(const vantu::NodeModel& a, const vantu::NodeModel& b)
{
  return a.name == b.name && a.icon_name == b.icon_name && a.type == b.type && a.num_children == b.num_children &&
         a.options == b.options && std::ranges::equal(a.ports, b.ports, samePort);
}

// A layout that is missing or unreadable counts as 0 and so as Horizontal, as does any number but
// 1.
BtGraphics::PortLayout layoutOf(const QJsonObject& graph)
{
  return graph_json::integer(graph.value("layout")).value_or(0) == 1 ? BtGraphics::PortLayout::Vertical
                                                                      : BtGraphics::PortLayout::Horizontal;
}

// QPointF's own comparison is fuzzy; a position written must be the position held.
bool samePoint(QPointF a, QPointF b)
{
  return a.x() == b.x() && a.y() == b.y();
}

// Swapping the axes is its own inverse: (40, 120) becomes (120, 40) and back again. That lets one
// function serve positions going either way between the two layouts.
QPointF transposed(QPointF point)
{
  return QPointF(point.y(), point.x());
}

// The position a copy is placed by: the first of its leftmost nodes (topmost in the vertical
// layout).
class BasePosition
{
public:
  explicit BasePosition(BtGraphics::PortLayout layout) : _horizontal(layout == BtGraphics::PortLayout::Horizontal) {}

  // The comparison is strict, so a later node that ties does not take over. In the horizontal
  // layout (30, 5), (10, 9), (10, 2) give (10, 9): 10 is less than 30, but the second 10 is not
  // less than the first.
  void take(QPointF position)
  {
    if (samePoint(_base, QPointF(0, 0)) || (_horizontal ? position.x() < _base.x() : position.y() < _base.y()))
    {
      _base = position;
    }
  }
  QPointF position() const { return _base; }

private:
  bool _horizontal;
  QPointF _base{0, 0};
};

// The edges whose two ends are among `written` (sorted).
std::vector<ConnectionId> edgesAmong(const auto& sortedEdges, const std::vector<NodeId>& written)
{
  // Binary search gives wrong answers on unsorted ids, so callers sort `written` or insert the
  // root at its sorted place. The edges come out in the order they went in, which edgeArray()
  // relies on.
  const auto isWritten = [&written](NodeId id) { return std::ranges::binary_search(written, id); };
  std::vector<ConnectionId> edges;
  edges.reserve(sortedEdges.size());
  for (const ConnectionId& edge : sortedEdges)
  {
    if (isWritten(edge.outNodeId) && isWritten(edge.inNodeId))
    {
      edges.push_back(edge);
    }
  }
  return edges;
}

// An end that cannot be read falls back to InvalidNodeId rather than to 0, which could be taken
// for a node's id.
ConnectionId readConnection(const QJsonObject& connection)
{
  return ConnectionId{graph_json::nodeId(connection.value(QLatin1StringView("outNodeId")), BtGraphics::InvalidNodeId),
                      graph_json::nodeId(graph_json::childMember(connection), BtGraphics::InvalidNodeId)};
}

BT::NodeStatus readStatus(const QJsonValue& value)
{
  // A value that is no integer reads as 0, and a number BT::toStr() has no name for becomes IDLE,
  // so a foreign status cannot put an undefined enum value into a node.
  const auto status = static_cast<BT::NodeStatus>(value.toInt(0));
  return BT::toStr(status) != nullptr ? status : BT::NodeStatus::IDLE;
}

// The node's info when the tree's snapshot holds the node, as thisTreeNodes() has them.
const auto* treeNode(const BehaviorTreeInstanceGraphModel& model, NodeId id)
{
  // The root is left out because a snapshot stores its position apart from the nodes, and nodes
  // inside an expanded sub-tree because they belong to another tree.
  const auto* info = model.getNodeInfo(id);
  return info != nullptr && id != model.getRootNodeId() && !info->is_subtree_child ? info : nullptr;
}

// A sub-tree node may remap ports that its model does not declare; they become REMAP ports.
void addRemappedPorts(vantu::NodeModel& model, const QJsonObject& ports)
{
  for (const QString& key : ports.keys())
  {
    const std::string name = key.toStdString();
    const bool known = std::ranges::any_of(model.ports, [&](const vantu::PortModel& port) { return port.name == name; });
    if (!known)
    {
      model.ports.push_back(vantu::PortModel{name, BT::PortDirection::REMAP, {}, {}, {}});
    }
  }
}

}  // namespace

GraphModelSerializer::GraphModelSerializer(BehaviorTreeInstanceGraphModel& model) : _model(model) {}

// The cache is keyed by the model's address, which a new model may take over once the old one is
// freed; the weak pointer tells the two apart. The copy shows whether the model was edited in
// place since its XML was printed. Both tests are skipped once the entry carries the current pass,
// so a tree with 500 nodes of one model compares it once. Callers must raise `_pass` before a run,
// or edits made since would go unseen.
QString GraphModelSerializer::modelBackup(const vantu::NodeModel::Ptr& model) const
{
  const auto cached = _model_xml.find(model.get());
  if (cached != _model_xml.end() &&
      (cached->second.checked == _pass ||
       (cached->second.model.lock() == model && sameModel(cached->second.copy, *model))))
  {
    cached->second.checked = _pass;
    return cached->second.xml;
  }
  ModelXml entry{model, *model, QString::fromStdString(vantu::PrintXML(*model, true)), _pass};
  QString xml = entry.xml;
  // Replaces the entry of an edited or freed model at the same address. Nodes written earlier keep
  // the old text, so sameContent() then finds them changed.
  _model_xml.insert_or_assign(model.get(), std::move(entry));
  return xml;
}

// Needs `_snapshot_nodes` sorted by id. The pointer leads into that vector and holds only until
// the next save changes it.
const GraphModelSerializer::NodeObject* GraphModelSerializer::snapshotEntry(NodeId nodeId) const
{
  const auto found = std::ranges::lower_bound(_snapshot_nodes, nodeId, {}, &NodeObject::id);
  return found != _snapshot_nodes.end() && found->id == nodeId ? &*found : nullptr;
}

// Compares the cheap fields first and the long XML last, where equal data pointers settle the
// matter without reading the text. Whatever saveNode() writes must be covered here, or a change to
// it would leave a stale object in the snapshot.
bool GraphModelSerializer::sameContent(const NodeObject& entry, const vantu::NodeInstance& instance,
                                       const QString& fullName, QPointF position, const QString& backup)
{
  // The object follows from these alone; the backups of one model share their text.
  const vantu::NodeInstance& seen = entry.content;
  return seen.model == instance.model && seen.uid == instance.uid && seen.state == instance.state &&
         seen.instance_name == instance.instance_name && seen.port_values == instance.port_values &&
         seen.attributes == instance.attributes && entry.fullName == fullName && samePoint(entry.position, position) &&
         (entry.backup.constData() == backup.constData() || entry.backup == backup);
}

bool GraphModelSerializer::unchanged(const NodeObject& entry) const
{
  const auto* info = _model.getNodeInfo(entry.id);
  return info != nullptr && sameContent(entry, *info->instance, info->subtree_fullname, info->geometry_data.pos,
                                        modelBackup(info->instance->model));
}

// Returns the snapshot's own object where it still holds, so the JSON data is shared instead of
// built again.
QJsonObject GraphModelSerializer::nodeObject(NodeId nodeId) const
{
  const NodeObject* entry = snapshotEntry(nodeId);
  return entry != nullptr && unchanged(*entry) ? entry->object : saveNode(nodeId);
}

// Walks the new edges and the snapshot's side by side; both must be sorted, as `previous` only
// moves forward. With A and C in the snapshot and A, B, C wanted, A is taken from index 0, B is
// written because the search stops at C, and C is taken from index 1. `_snapshot_edges` and
// `_snapshot_edge_array` must match position by position for those indexes to be right.
QJsonArray GraphModelSerializer::edgeArray(const std::vector<ConnectionId>& sortedEdges) const
{
  if (sortedEdges == _snapshot_edges)
  {
    return _snapshot_edge_array;
  }
  QJsonArray array;
  auto previous = _snapshot_edges.begin();
  for (const ConnectionId& edge : sortedEdges)
  {
    previous = std::lower_bound(previous, _snapshot_edges.end(), edge);
    if (previous != _snapshot_edges.end() && *previous == edge)
    {
      array.append(_snapshot_edge_array.at(previous - _snapshot_edges.begin()));
    }
    else
    {
      array.append(saveConnection(edge));
    }
  }
  return array;
}

QJsonObject GraphModelSerializer::graphObject(const QJsonArray& nodes, const QJsonArray& edges, QPointF base,
                                              const std::optional<QPointF>& rootPosition) const
{
  QJsonObject graph;
  // Left out for a copy without the root. loadState() reads this key, while a paste goes by
  // "base-position".
  if (rootPosition)
  {
    graph.insert("root-position", graph_json::pointObject(*rootPosition));
  }
  graph.insert("nodes", nodes);
  graph.insert("connections", edges);
  graph.insert("layout", static_cast<int>(_model.portLayout()));
  graph.insert("base-position", graph_json::pointObject(base));
  return graph;
}

// Builds the object afresh from the canvas, without looking at the snapshot. A node that does not
// exist yields an object with its id alone.
QJsonObject GraphModelSerializer::saveNode(unsigned int nodeId) const
{
  QJsonObject node{{"id", static_cast<qint64>(nodeId)}};
  const auto* info = _model.getNodeInfo(nodeId);
  if (info == nullptr)
  {
    return node;
  }
  const vantu::NodeInstance& instance = *info->instance;
  // A uid of 0 is not written; loadNode() falls back to NoUID when it can read none.
  if (instance.uid != 0)
  {
    node.insert("uid", static_cast<int>(instance.uid));
  }
  node.insert("status", static_cast<int>(instance.state));
  node.insert("fullName", info->subtree_fullname);
  node.insert("internal-data", NodeInternalData(instance));
  node.insert("node-model", QString::fromStdString(instance.model->name));
  // The whole model travels with each node, so that the node can be rebuilt where the library has
  // no model of that name.
  node.insert("node-model-backup", modelBackup(instance.model));
  node.insert("position", graph_json::pointObject(_model.nodePosition(nodeId)));
  return node;
}

QJsonObject GraphModelSerializer::saveConnection(const ConnectionId& connId) const
{
  return QJsonObject{{"outNodeId", static_cast<qint64>(connId.outNodeId)},
                     {"inNodeId", static_cast<qint64>(connId.inNodeId)}};
}

void GraphModelSerializer::loadConnection(const QJsonObject& connJson)
{
  _model.addConnection(readConnection(connJson));
}

// Writes the chosen nodes in the caller's order and leaves the stored snapshot alone. Edges are
// kept only if both ends are written, so edges to unselected nodes drop out.
QJsonObject GraphModelSerializer::saveNodesAndConnections(const std::vector<unsigned int>& nodes,
                                                          const std::set<ConnectionId>& connections,
                                                          bool keepRootSelection) const
{
  ++_pass;
  const NodeId root = _model.getRootNodeId();
  std::vector<NodeId> written(nodes);
  if (keepRootSelection)
  {
    // Counting the root as written keeps the edges that leave it. It gets no object among the
    // nodes and does not affect the base position.
    written.push_back(root);
  }
  std::ranges::sort(written);
  BasePosition base(_model.portLayout());
  QJsonArray nodeArray;
  for (const NodeId id : nodes)
  {
    nodeArray.append(nodeObject(id));
    base.take(_model.nodePosition(id));
  }
  return graphObject(nodeArray, edgeArray(edgesAmong(connections, written)), base.position(),
                     keepRootSelection ? std::optional(_model.nodePosition(root)) : std::nullopt);
}

QJsonDocument GraphModelSerializer::saveCurrentState() const
{
  // saveNodesAndConnections of the whole tree in one walk, comparing the nodes in id order with
  // those of the last snapshot.
  ++_pass;
  const auto nodes = _model.thisTreeNodes();
  std::vector<NodeObject> written;
  written.reserve(nodes.size());
  std::vector<NodeId> writtenIds;
  writtenIds.reserve(nodes.size() + 1);
  BasePosition base(_model.portLayout());
  QJsonArray nodeArray;
  auto previous = _snapshot_nodes.begin();
  for (const auto& [id, info] : nodes)
  {
    // Both lists ascend by id, so the cursor never has to go back and the whole walk is linear.
    previous = std::find_if(previous, _snapshot_nodes.end(), [id](const NodeObject& entry) { return entry.id >= id; });
    const vantu::NodeInstance& instance = *info->instance;
    const QPointF position = info->geometry_data.pos;
    QString backup = modelBackup(instance.model);
    if (previous != _snapshot_nodes.end() && previous->id == id &&
        sameContent(*previous, instance, info->subtree_fullname, position, backup))
    {
      // Moving the entry empties its strings and object but leaves its plain id readable, which is
      // all the cursor looks at afterwards.
      written.push_back(std::move(*previous));
    }
    else
    {
      written.push_back(NodeObject{id, instance, info->subtree_fullname, position, std::move(backup), saveNode(id)});
    }
    nodeArray.append(written.back().object);
    writtenIds.push_back(id);
    base.take(position);
  }
  const NodeId root = _model.getRootNodeId();
  // The root is missing from the walked nodes, yet its edges belong to the snapshot. It goes in at
  // its sorted place because edgesAmong() searches by halving.
  writtenIds.insert(std::ranges::lower_bound(writtenIds, root), root);
  std::vector<ConnectionId> edges = edgesAmong(_model.sortedConnectionIds(), writtenIds);
  // Must run before the members below are replaced, as it reuses the objects of the previous edges
  // by their old positions.
  const QJsonArray edgeObjects = edgeArray(edges);
  QJsonDocument snapshot(graphObject(nodeArray, edgeObjects, base.position(), _model.nodePosition(root)));

  _snapshot_nodes = std::move(written);
  _snapshot_node_array = nodeArray;
  _snapshot_edges = std::move(edges);
  _snapshot_edge_array = edgeObjects;
  // An empty list means that nothing has changed since this snapshot; no list at all means that it
  // is unknown what has changed and all nodes must be compared.
  _changed_nodes.emplace();
  _edges_changed = false;
  // Drops the XML of models no longer in use, so the cache does not grow with each model ever
  // shown.
  std::erase_if(_model_xml, [](const auto& entry) { return entry.second.model.expired(); });
  return snapshot;
}

// Only notes the id; what changed is found out at the next save, so telling of a node too often
// costs little, while not telling leaves its old object in the snapshot. Without a list, the next
// save compares everything anyway and there is nothing to note.
void GraphModelSerializer::nodeChanged(NodeId nodeId)
{
  if (!_changed_nodes)
  {
    return;
  }
  // Steps undone and redone, or a canvas that never records one (a monitor's), tell the same
  // nodes again and again.
  if (_changed_nodes->size() > 2 * _snapshot_nodes.size() + 64)
  {
    std::ranges::sort(*_changed_nodes);
    _changed_nodes->erase(std::ranges::unique(*_changed_nodes).begin(), _changed_nodes->end());
    // Nearly every node: comparing them all costs no more.
    if (_changed_nodes->size() > _snapshot_nodes.size())
    {
      _changed_nodes.reset();
      return;
    }
  }
  _changed_nodes->push_back(nodeId);
}

// A model edited in place changes the backup text of every node that uses it, without those nodes
// being told of. One such model is enough to answer false, and callers then compare the whole
// canvas.
bool GraphModelSerializer::modelsAsWritten() const
{
  return std::ranges::all_of(_model_xml, [this](auto& entry) {
    const vantu::NodeModel::Ptr model = entry.second.model.lock();
    // The nodes of a model gone are gone, and were told of.
    if (model == nullptr)
    {
      return true;
    }
    if (!sameModel(entry.second.copy, *model))
    {
      return false;
    }
    // Marks the model as checked in this pass, so that modelBackup() returns its text without
    // comparing it a second time.
    entry.second.checked = _pass;
    return true;
  });
}

// Brings `_snapshot_nodes` up to date and returns the matching array, which the caller must store
// so that the two stay parallel. `ids` must be sorted and free of duplicates. Snapshot 2, 5, 9
// with 5 deleted, 7 new and 9 edited: 9 is replaced at index 2, 7 is inserted at index 2, 5 is
// removed at index 1, leaving 2, 7, 9.
QJsonArray GraphModelSerializer::updatedNodeArray(const std::vector<NodeId>& ids)
{
  QJsonArray nodeArray = _snapshot_node_array;
  std::vector<NodeObject> inserted;
  bool erased = false;
  // From the highest id down, so that the array positions of the lower ids stay as they were.
  for (auto id = ids.rbegin(); id != ids.rend(); ++id)
  {
    const auto at = std::ranges::lower_bound(_snapshot_nodes, *id, {}, &NodeObject::id);
    const qsizetype index = at - _snapshot_nodes.begin();
    const bool written = at != _snapshot_nodes.end() && at->id == *id;
    const auto* info = treeNode(_model, *id);
    if (info == nullptr)
    {
      if (written)
      {
        nodeArray.removeAt(index);
        // Only marked here: erasing at once would move the entries behind it on every deletion.
        // The marked entries lie above the ids still to come, so the searches for those are not
        // disturbed as long as InvalidNodeId sorts above them.
        at->id = BtGraphics::InvalidNodeId;
        erased = true;
      }
      continue;
    }
    const vantu::NodeInstance& instance = *info->instance;
    const QPointF position = info->geometry_data.pos;
    QString backup = modelBackup(instance.model);
    if (written && sameContent(*at, instance, info->subtree_fullname, position, backup))
    {
      continue;
    }
    NodeObject entry{*id, instance, info->subtree_fullname, position, std::move(backup), saveNode(*id)};
    if (written)
    {
      nodeArray.replace(index, entry.object);
      *at = std::move(entry);
    }
    else
    {
      nodeArray.insert(index, entry.object);
      // Kept aside, as inserting into the vector now would shift its entries once per new node.
      // One merge at the end does it for all.
      inserted.push_back(std::move(entry));
    }
  }
  if (erased)
  {
    std::erase_if(_snapshot_nodes, [](const NodeObject& entry) { return entry.id == BtGraphics::InvalidNodeId; });
  }
  if (!inserted.empty())
  {
    // Collected from the highest id down, while the merge needs both ranges ascending.
    std::ranges::reverse(inserted);
    std::vector<NodeObject> merged;
    merged.reserve(_snapshot_nodes.size() + inserted.size());
    std::ranges::merge(std::make_move_iterator(_snapshot_nodes.begin()), std::make_move_iterator(_snapshot_nodes.end()),
                       std::make_move_iterator(inserted.begin()), std::make_move_iterator(inserted.end()),
                       std::back_inserter(merged), {}, &NodeObject::id, &NodeObject::id);
    _snapshot_nodes = std::move(merged);
  }
  return nodeArray;
}

// Does the work of saveCurrentState() for the told nodes only, and falls back to it when the list
// was given up or a model was edited.
QJsonDocument GraphModelSerializer::saveChangedState()
{
  ++_pass;
  if (!_changed_nodes || !modelsAsWritten())
  {
    return saveCurrentState();
  }
  const std::vector<NodeId> ids = toldNodes();
  // Also updates `_snapshot_nodes`, so it has to come before the loop below, which takes the base
  // position and the ids from there.
  const QJsonArray nodeArray = ids.empty() ? _snapshot_node_array : updatedNodeArray(ids);

  BasePosition base(_model.portLayout());
  std::vector<NodeId> writtenIds;
  writtenIds.reserve(_snapshot_nodes.size() + 1);
  for (const NodeObject& entry : _snapshot_nodes)
  {
    base.take(entry.position);
    writtenIds.push_back(entry.id);
  }
  const NodeId root = _model.getRootNodeId();
  // Edges are gathered again only when the flag is set, so whatever adds or removes one must set
  // it.
  if (_edges_changed)
  {
    writtenIds.insert(std::ranges::lower_bound(writtenIds, root), root);
    std::vector<ConnectionId> edges = edgesAmong(_model.sortedConnectionIds(), writtenIds);
    // The new array is built while `_snapshot_edges` still holds the old edges, since their
    // positions index the old array.
    _snapshot_edge_array = edgeArray(edges);
    _snapshot_edges = std::move(edges);
  }
  _snapshot_node_array = nodeArray;
  _changed_nodes.emplace();
  _edges_changed = false;
  // Comes after the members are set, because the check compares them with the canvas. It walks the
  // whole tree, which is affordable only where assertions are compiled in.
  Q_ASSERT_X(snapshotMatchesCanvas(), "saveChangedState", "a node changed without being told of");
  return QJsonDocument(graphObject(nodeArray, _snapshot_edge_array, base.position(), _model.nodePosition(root)));
}

// Needs the list to exist. The nodes in widgetNodes() are added each time, so an edit made through
// a widget is found even if nobody reported it. Sorted and without duplicates, as both users of
// the result step through it in id order.
std::vector<NodeId> GraphModelSerializer::toldNodes() const
{
  std::vector<NodeId> told = *_changed_nodes;
  told.insert(told.end(), _model.widgetNodes().begin(), _model.widgetNodes().end());
  std::ranges::sort(told);
  told.erase(std::ranges::unique(told).begin(), told.end());
  return told;
}

// The pointer leads either into the snapshot or into `canvas.written`. It is valid only while the
// snapshot is untouched, and `written` must keep its elements in place as it grows, since earlier
// pointers lead there too.
const QJsonObject* GraphModelSerializer::objectNow(CanvasObjects& canvas, NodeId id, const NodeObject* entry) const
{
  return entry != nullptr && unchanged(*entry) ? &entry->object : &canvas.written.emplace_back(saveNode(id));
}

// Gives the canvas as it is now, in id order, without storing a snapshot or clearing the list of
// changes. The caller raises `_pass` first, so that models are compared afresh.
GraphModelSerializer::CanvasObjects GraphModelSerializer::canvasObjects() const
{
  if (!_changed_nodes || !modelsAsWritten())
  {
    return comparedCanvasObjects();
  }
  CanvasObjects told = toldCanvasObjects();
  Q_ASSERT_X(std::ranges::equal(told.nodes, comparedCanvasObjects().nodes,
                                [](const auto& a, const auto& b) { return a.first == b.first && *a.second == *b.second; }),
             "canvasObjects", "a node changed without being told of");
  return told;
}

// The thorough way: compares each node of the tree with its snapshot entry, whether it was told of
// or not.
GraphModelSerializer::CanvasObjects GraphModelSerializer::comparedCanvasObjects() const
{
  CanvasObjects canvas;
  const auto nodes = _model.thisTreeNodes();
  canvas.nodes.reserve(nodes.size());
  auto entry = _snapshot_nodes.begin();
  for (const auto& [id, info] : nodes)
  {
    entry = std::find_if(entry, _snapshot_nodes.end(), [id](const NodeObject& e) { return e.id >= id; });
    const bool written = entry != _snapshot_nodes.end() && entry->id == id;
    canvas.nodes.emplace_back(id, objectNow(canvas, id, written ? &*entry : nullptr));
  }
  return canvas;
}

// Merges two ascending lists, the snapshot's entries and the told ids. With 2 and 5 in the
// snapshot and 3, 5, 8 told, 2 is taken unseen, 3 is written as new, 5 is compared with its entry,
// and 8 follows at the end.
GraphModelSerializer::CanvasObjects GraphModelSerializer::toldCanvasObjects() const
{
  const std::vector<NodeId> told = toldNodes();
  CanvasObjects canvas;
  canvas.nodes.reserve(_snapshot_nodes.size() + told.size());
  auto next = told.begin();
  // The nodes told of that the last snapshot does not hold.
  const auto takeNew = [&](NodeId before) {
    for (; next != told.end() && *next < before; ++next)
    {
      // A told id may belong to a node that is already gone, to the root or to a sub-tree's inner
      // node; those have no place in the result.
      if (treeNode(_model, *next) != nullptr)
      {
        canvas.nodes.emplace_back(*next, objectNow(canvas, *next, nullptr));
      }
    }
  };
  for (const NodeObject& entry : _snapshot_nodes)
  {
    takeNew(entry.id);
    // Taken without a look at the canvas, so a deleted node that was not told of would still be
    // listed here.
    if (next == told.end() || *next != entry.id)
    {
      canvas.nodes.emplace_back(entry.id, &entry.object);
      continue;
    }
    ++next;
    if (treeNode(_model, entry.id) != nullptr)
    {
      canvas.nodes.emplace_back(entry.id, objectNow(canvas, entry.id, &entry));
    }
  }
  // Collects the told nodes whose ids lie above the snapshot's last one.
  takeNew(BtGraphics::InvalidNodeId);
  return canvas;
}

bool GraphModelSerializer::snapshotMatchesCanvas() const
{
  const auto nodes = _model.thisTreeNodes();
  if (nodes.size() != _snapshot_nodes.size() || _snapshot_node_array.size() != std::ssize(_snapshot_nodes))
  {
    return false;
  }
  std::vector<NodeId> ids;
  for (std::size_t k = 0; k < nodes.size(); ++k)
  {
    const auto& [id, info] = nodes[k];
    const NodeObject& entry = _snapshot_nodes[k];
    const QJsonObject object = _snapshot_node_array.at(static_cast<qsizetype>(k)).toObject();
    if (entry.id != id || object != entry.object ||
        !sameContent(entry, *info->instance, info->subtree_fullname, info->geometry_data.pos,
                     modelBackup(info->instance->model)))
    {
      return false;
    }
    ids.push_back(id);
  }
  const NodeId root = _model.getRootNodeId();
  ids.insert(std::ranges::lower_bound(ids, root), root);
  return edgesAmong(_model.sortedConnectionIds(), ids) == _snapshot_edges;
}

// Goes by ownership instead of content, so no document has to be compared: an equal document with
// another owner counts as unknown. The pointer may dangle after the next rememberSnapshot(), which
// can drop the oldest entry.
const GraphModelSerializer::KnownSnapshot* GraphModelSerializer::knownSnapshot(
    const std::shared_ptr<QJsonDocument>& snapshot) const
{
  const auto found = std::ranges::find_if(_known_snapshots, [&snapshot](const KnownSnapshot& known) {
    return !known.snapshot.owner_before(snapshot) && !snapshot.owner_before(known.snapshot);
  });
  return found != _known_snapshots.end() ? &*found : nullptr;
}

// `nodes` must list the ids in the order of the document's node array, duplicates included, as
// loadState() uses a position in one as a position in the other.
void GraphModelSerializer::rememberSnapshot(const std::shared_ptr<QJsonDocument>& snapshot, std::vector<NodeId> nodes,
                                            std::vector<ConnectionId> sorted)
{
  if (knownSnapshot(snapshot) != nullptr)
  {
    return;
  }
  if (_known_snapshots.size() == kKnownSnapshots)
  {
    _known_snapshots.pop_front();
  }
  _known_snapshots.push_back(KnownSnapshot{snapshot, std::move(nodes), std::move(sorted)});
}

void GraphModelSerializer::loadNode(const QJsonObject& nodeJson)
{
  loadNode(nodeJson, nodeJson.value("position-transpose").toBool(false), false);
}

// Creates the node if its id is free, otherwise updates the one there, which keeps its model. With
// `stateUnchanged` the caller vouches that the canvas already holds this "internal-data", so it is
// neither compared nor set again.
void GraphModelSerializer::loadNode(const QJsonObject& nodeJson, bool transpose, bool stateUnchanged)
{
  const NodeId id = graph_json::nodeId(nodeJson.value("id"), 0);
  const QJsonObject state = nodeJson.value("internal-data").toObject();
  const bool existed = _model.nodeExists(id);
  if (!existed)
  {
    const auto library = _model.modelLibrary();
    if (!library)
    {
      return;
    }
    vantu::NodeModel::Ptr model;
    // The library's model wins over the backup, so a restored node follows the model as it is
    // defined now.
    if (const auto found = library->find(nodeJson.value("node-model").toString().toStdString());
        found != library->end())
    {
      model = found->second;
    }
    else
    {
      auto parsed = vantu::ParseNodeModel(nodeJson.value("node-model-backup").toString().toStdString());
      if (!parsed)
      {
        qWarning().noquote() << QString::fromStdString(parsed.error());
        return;
      }
      model = *parsed;
      // Announces a model the library lacks, before a node that uses it is added.
      emit _model.nodeModelNeeded(*model);
    }
    if (model->type == BT::NodeType::SUBTREE)
    {
      model = vantu::createSubTreeModel(model->name, model);
      addRemappedPorts(*model, state.value("_ports").toObject());
    }
    _model.addNodeWithID(vantu::NodeInstance(model), id);
  }

  auto* info = _model.getNodeInfo(id);
  if (info == nullptr)
  {
    return;
  }
  // The fields below are written straight into the node, past any setter, so the change has to be
  // reported here. Only the id is noted, so the position set further down is covered as well.
  nodeChanged(id);
  info->instance->uid = graph_json::uid(nodeJson.value("uid")).value_or(vantu::NoUID);
  info->instance->state = readStatus(nodeJson.value("status"));
  info->subtree_fullname = nodeJson.value("fullName").toString();

  // Reloading an equal state or re-locking a widget as it is would only restyle it.
  if (!stateUnchanged && (!existed || NodeInternalData(*info->instance) != state))
  {
    _model.setNodeState(id, state);
  }
  // A node without a widget gets its lock with the widget; an unchanged node whose item is
  // locked as it should be was locked with it.
  NodeWidget* widget = info->widget;
  const bool locked = info->lockedSubtree() || _model.flags().testFlag(AllLocked);
  const bool lockKnown = stateUnchanged && info->item != nullptr && info->item->isLocked() == locked;
  if (widget != nullptr && !lockKnown && (!existed || widget->property("locked").toBool() != locked))
  {
    widget->lock(locked);
  }

  const QString subtreePath = nodeJson.value("subtree-path").toString();
  if (!subtreePath.isEmpty() && subtreePath != info->source_path)
  {
    qDebug() << subtreePath << info->source_path << "maybe we need to force opening previous one?";
  }

  // The item's size depends on the layout, so the stored size is refreshed with it before the node
  // is placed.
  if (info->item != nullptr && info->item->geometry().layout() != _model.portLayout())
  {
    info->item->geometry().setLayout(_model.portLayout());
    info->item->recomputeGeometry();
    info->geometry_data.size = info->item->geometry().size();
  }

  QPointF position = graph_json::point(nodeJson.value("position"));
  if (transpose)
  {
    position = transposed(position);
  }
  _model.setNodePosition(id, position);

  // Nodes inside an expanded sub-tree have no objects in a snapshot, so their places are worked
  // out by arranging instead of read.
  if (info->is_expanded_subtree)
  {
    _model.autoArrangeNodes(id);
  }
}

// Adds to what is on the canvas and deletes nothing. An object whose id is already taken would
// update that node, which is why a paste gives out new ids first. Nodes go before connections, so
// that both ends exist when an edge is added.
void GraphModelSerializer::loadNodesAndConnections(const QJsonObject& json)
{
  FlagsLockHelper lock(&_model, true, true);
  const NodeWidget::SettingsBatch settings;
  // Handed on rather than set as "position-transpose" on a copy of every node object.
  const bool transpose = layoutOf(json) != _model.portLayout();
  for (const QJsonValue& element : json.value("nodes").toArray())
  {
    loadNode(element.toObject(), transpose, false);
  }
  for (const QJsonValue& element : json.value("connections").toArray())
  {
    loadConnection(element.toObject());
  }
}

// Makes the canvas match the snapshot by way of differences: judges each node, deletes those gone
// or changed, drops surplus edges, then loads nodes and adds missing edges. A null snapshot
// changes nothing.
void GraphModelSerializer::loadState(const std::shared_ptr<QJsonDocument>& json)
{
  if (!json)
  {
    return;
  }
  {
    // The inner scope ends the lock and the batches before the state is stored and checked and the
    // tree updated below.
    FlagsLockHelper lock(&_model, true, true);
    const NodeWidget::SettingsBatch settings;
    ++_pass;
    const QJsonObject snapshot = json->object();
    const QJsonArray nodes = snapshot.value("nodes").toArray();
    std::vector<NodeId> ids;
    std::vector<ConnectionId> edgeOrder;
    // The ids and edges of a remembered snapshot are copied, not parsed again from its objects.
    if (const KnownSnapshot* known = knownSnapshot(json))
    {
      ids = known->nodes;
      edgeOrder = known->sorted;
    }
    else
    {
      ids.reserve(static_cast<std::size_t>(nodes.size()));
      for (const QJsonValue& element : nodes)
      {
        ids.push_back(graph_json::nodeId(element.toObject().value(QLatin1StringView("id")), 0));
      }
      for (const QJsonValue& element : snapshot.value("connections").toArray())
      {
        edgeOrder.push_back(readConnection(element.toObject()));
      }
    }
    // Two orders are needed: the document's for adding edges, the sorted one for searching them.
    std::vector<ConnectionId> edges = edgeOrder;
    if (std::ranges::is_sorted(edges))
    {
      // Only a sorted document is remembered, because one list then serves as both its edge order
      // and its search order.
      rememberSnapshot(json, ids, edges);
    }
    else
    {
      std::ranges::sort(edges);
    }

    // What becomes of the nodes of each id, judged by the first object of the id: by position
    // in the array, the positions sorted by id (the first of an id first) and each position's
    // first object of its id.
    enum class Restore : std::uint8_t
    {
      Load,
      KeepState,
      Skip
    };
    std::vector<Restore> restore(ids.size(), Restore::Load);
    std::vector<std::uint32_t> byId(ids.size());
    std::iota(byId.begin(), byId.end(), 0u);
    if (!std::ranges::is_sorted(ids))
    {
      // A stable sort keeps equal ids in document order, so that the first object of an id also
      // comes first here.
      std::ranges::stable_sort(byId, {}, [&ids](std::uint32_t k) { return ids[k]; });
    }
    std::vector<std::uint32_t> firstOf(ids.size());
    std::size_t distinct = 0;
    // Ids 7, 4, 7 give `byId` 1, 0, 2 and `firstOf` 0, 1, 0 with 2 distinct ids: the third object
    // follows the judgement passed on the first.
    for (std::size_t k = 0; k < byId.size(); ++k)
    {
      const bool first = k == 0 || ids[byId[k]] != ids[byId[k - 1]];
      distinct += first ? 1 : 0;
      firstOf[byId[k]] = first ? byId[k] : firstOf[byId[k - 1]];
    }

    // Snapshots share the objects of nodes that stayed as they were: such a node, found as it is
    // on the canvas, is left alone, so that undoing an edit restores only what it changed.
    const bool otherLayout = layoutOf(snapshot) != _model.portLayout();
    std::size_t kept = 0;
    std::vector<NodeId> changed;
    auto next = byId.begin();
    // Taken before anything is deleted, as the judgement needs the canvas as the user left it.
    const CanvasObjects canvas = canvasObjects();
    for (const auto& [id, current] : canvas.nodes)
    {
      // Canvas ids and `byId` both ascend, so the search goes on from where it stopped. It halts
      // at the first object of an id, the one that `firstOf` points to.
      next = std::find_if(next, byId.end(), [&ids, id](std::uint32_t k) { return ids[k] >= id; });
      if (next == byId.end() || ids[*next] != id)
      {
        changed.push_back(id);
        continue;
      }
      const QJsonObject stored = nodes.at(*next).toObject();
      // Under another layout even an equal object has to be loaded, since its position must be
      // transposed.
      if (!otherLayout && *current == stored)
      {
        restore[*next] = Restore::Skip;
        ++kept;
      }
      else if (current->value(QLatin1StringView("internal-data")) == stored.value(QLatin1StringView("internal-data")))
      {
        // Only something outside the state differs, such as the position or status, so the node
        // stays and is updated in place.
        restore[*next] = Restore::KeepState;
        ++kept;
      }
      else
      {
        // A different state means the node is deleted below and built again by loadNode().
        changed.push_back(id);
      }
    }
    // Items come and go only when nodes are rebuilt or the layout changes; restoring an equal
    // snapshot keeps the scene's index and selection.
    std::optional<BtGraphics::BtSceneBatchGuard> batch;
    // Counts deletions plus creations. Canvas 1, 2, 3 and snapshot 2, 3, 4, with 2 equal and 3 in
    // another state: 1 and 3 are deleted, and of 3 distinct ids 1 is kept, so 2 + 3 - 1 = 4, two
    // deletions and two creations.
    const std::size_t rebuilt = changed.size() + distinct - kept;
    if (rebuilt > 0 || otherLayout)
    {
      // A transposed snapshot moves every node.
      batch.emplace(_model.scene(),
                    otherLayout ? BtGraphics::BtSceneBatchGuard::UnknownChanges : _model.itemsOfNodes(rebuilt));
    }
    _model.deleteNodes(changed);
    // Edges the snapshot also holds stay; the others go, and the missing ones are added below.
    for (const ConnectionId& edge : _model.sortedConnectionIds())
    {
      if (!std::ranges::binary_search(edges, edge))
      {
        _model.deleteConnection(edge);
      }
    }

    const QPointF rootPosition = graph_json::point(snapshot.value("root-position"));
    _model.setNodePosition(_model.getRootNodeId(), otherLayout ? transposed(rootPosition) : rootPosition);
    // Runs after the deletions, so a changed node's id is free again and the node is created anew.
    for (std::size_t k = 0; k < ids.size(); ++k)
    {
      if (const Restore judged = restore[firstOf[k]]; judged != Restore::Skip)
      {
        loadNode(nodes.at(static_cast<qsizetype>(k)).toObject(), otherLayout, judged == Restore::KeepState);
      }
    }
    // Edges that survived are skipped. The others need their end nodes, which the loop above has
    // put in place.
    for (const ConnectionId& edge : edgeOrder)
    {
      if (!_model.connectionExists(edge))
      {
        _model.addConnection(edge);
      }
    }
    if (otherLayout)
    {
      _model.autoArrangeNodes(_model.getRootNodeId());
    }
  }
  _model.setCurrentState(json);
  // A restored graph may be valid again (an undone deletion): without a fresh verdict it
  // would be neither marked valid nor written back.
  _model.checkIfStateIsValid();
  _model.updateTree();
}

// Rewrites the JSON in place, so that pasted nodes clash with none on the canvas. The offset is
// added in the layout the JSON was saved in, as positions are transposed only when they are
// loaded.
void GraphModelSerializer::makeNewNodeIdsInScene(QJsonObject& sceneJson, const QSizeF& offset)
{
  std::unordered_set<vantu::UID> usedUids;
  for (const NodeId id : _model.allNodeIds())
  {
    usedUids.insert(_model.getNodeInfo(id)->uid());
  }

  std::unordered_map<NodeId, NodeId> newIds;
  QJsonArray nodes;
  for (const QJsonValue& element : sceneJson.value("nodes").toArray())
  {
    QJsonObject node = element.toObject();
    const NodeId fresh = BehaviorTreeInstanceGraphModel::newNodeId();
    // Remembers old to new ids for the connections below. Should an old id occur twice, its edges
    // go to the later node.
    newIds.insert_or_assign(graph_json::nodeId(node.value("id"), 0), fresh);
    node.insert("id", static_cast<qint64>(fresh));
    const QPointF position = graph_json::point(node.value("position"));
    node.insert("position", graph_json::pointObject(position + QPointF(offset.width(), offset.height())));
    // Two nodes of one tree must never share a uid: statuses, hooks and searches go by it.
    if (const auto uid = graph_json::uid(node.value("uid")); uid && !usedUids.insert(*uid).second)
    {
      vantu::UID replacement = vantu::GetUID();
      while (!usedUids.insert(replacement).second)
      {
        replacement = vantu::GetUID();
      }
      node.insert("uid", static_cast<int>(replacement));
    }
    nodes.append(node);
  }

  QJsonArray connections;
  for (const QJsonValue& element : sceneJson.value("connections").toArray())
  {
    const ConnectionId old = readConnection(element.toObject());
    const auto parent = newIds.find(old.outNodeId);
    const auto child = newIds.find(old.inNodeId);
    // An edge with an end outside the pasted nodes is dropped, since its old id may name an
    // unrelated node here.
    if (parent != newIds.end() && child != newIds.end())
    {
      connections.append(saveConnection(ConnectionId{parent->second, child->second}));
    }
  }
  sceneJson.insert("nodes", nodes);
  sceneJson.insert("connections", connections);
}

// On a refusal neither the JSON nor the canvas has been touched, because the check comes first.
// Once it passes, new ids are given out before loading, and the undo step is recorded last so that
// it holds the finished paste. `json` comes back with the new ids and positions.
vantu::Valid GraphModelSerializer::pasteNodes(QJsonObject& json, QSizeF offset)
{
  const auto library = _model.modelLibrary();
  if (!library)
  {
    return std::unexpected(std::string("The canvas shows no tree to paste into."));
  }
  const auto checked =
      vantu::ValidatePastedGraph(json, [&library](const std::string& name) { return library->contains(name); });
  if (!checked)
  {
    qWarning().noquote() << QString::fromStdString(checked.error());
    return checked;
  }
  makeNewNodeIdsInScene(json, offset);
  loadNodesAndConnections(json);
  _model.updateTree();
  _model.checkIfStateIsValid();
  saveUndoState(ADD_NODE, 0);
  return {};
}

// The drop point is turned into the JSON's layout first, as the offset is added before loading
// transposes. Dropping at (200, 50) with the other layout and base (10, 30): the point becomes
// (50, 200), the offset (40, 170), the base node lands on (50, 200) and is loaded at (200, 50).
vantu::Valid GraphModelSerializer::pasteNodes(QJsonObject& json, QPointF position)
{
  if (layoutOf(json) != _model.portLayout())
  {
    position = transposed(position);
  }
  const QPointF base = graph_json::point(json.value("base-position"));
  return pasteNodes(json, QSizeF(position.x() - base.x(), position.y() - base.y()));
}

// Takes a snapshot of the canvas and pushes a command that holds it and the one before. The
// snapshot then becomes the current state, the "before" of the next step. With the undo stack off,
// no snapshot is taken.
void GraphModelSerializer::saveUndoState(UndoType type, const QVariant& data)
{
  if (!_model.undoStackEnabled())
  {
    return;
  }
  // The node a step names may have been edited in place.
  if (data.isValid())
  {
    nodeChanged(data.toUInt());
  }
  auto after = std::make_shared<QJsonDocument>(saveChangedState());
  // Written in id order, from the sorted edges.
  std::vector<NodeId> written;
  // These ids describe `after` only because saveChangedState() has just brought `_snapshot_nodes`
  // up to date. Remembering them spares loadState() from reading the document when this step is
  // undone or redone.
  written.reserve(_snapshot_nodes.size());
  std::ranges::transform(_snapshot_nodes, std::back_inserter(written), &NodeObject::id);
  rememberSnapshot(after, std::move(written), _snapshot_edges);
  const auto before = _model.currentState();
  if (!before)
  {
    // Nothing to go back to: the state only becomes the start of the next step.
    _model.setCurrentState(std::move(after));
    return;
  }
  const NodeId nodeId = data.toUInt();
  std::unique_ptr<UndoadbleCommand> command;
  switch (type)
  {
    case ADD_NODE:
      command = std::make_unique<AddCommand>(&_model, before, after, nodeId);
      break;
    case EDIT_NODE:
      command = std::make_unique<EditCommand>(&_model, before, after, nodeId);
      break;
    case MOVE_NODE:
      command = std::make_unique<MoveCommand>(&_model, before, after, nodeId);
      break;
    case REMOVE_SELECTION:
      command = std::make_unique<SimpleCommand>(&_model, before, after, QStringLiteral("Delete selection"));
      break;
    case ADD_CONNECTION:
      command = std::make_unique<SimpleCommand>(&_model, before, after, QStringLiteral("Connecting nodes"));
      break;
    case REMOVE_CONNECTION:
      command = std::make_unique<SimpleCommand>(&_model, before, after, QStringLiteral("Disconnecting nodes"));
      break;
    case REORDER:
      // A reorder that moved nothing leaves no step on the stack.
      if (*before == *after)
      {
        return;
      }
      command = std::make_unique<ReorderCommand>(&_model, before, after);
      break;
    default:
      return;
  }
  command->setText(command->text());
  // Pushing hands over ownership, hence release(), and QUndoStack runs the command's redo() at
  // once, while the model's current state is still `before`.
  _model.undoStack()->push(command.release());
  _model.setCurrentState(std::move(after));
}
