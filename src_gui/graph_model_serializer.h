#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include <bt_graphics/bt_types.h>
#include <vantu2/expected.h>
#include <vantu2/node_instance.h>
#include <vantu2/node_model.h>

#include "undocommands.h"

class BehaviorTreeInstanceGraphModel;

// Writes the graph of one canvas, or a part of it, as the graph JSON and rebuilds the graph from
// it: undo snapshots, reloads and the clipboard's "nodedata" all use this one format.
class GraphModelSerializer
{
public:
  explicit GraphModelSerializer(BehaviorTreeInstanceGraphModel& model);

  GraphModelSerializer(const GraphModelSerializer&) = delete;
  GraphModelSerializer& operator=(const GraphModelSerializer&) = delete;

  // An empty object for an unknown id.
  QJsonObject saveNode(unsigned int nodeId) const;
  // Creates the node when its id is new, then brings it up to the object's state.
  void loadNode(const QJsonObject& nodeJson);
  QJsonObject saveConnection(const BtGraphics::ConnectionId& connId) const;
  // Through the connection rules; an edge they refuse is dropped.
  void loadConnection(const QJsonObject& connJson);
  // The given nodes in order and those of the edges whose two ends are written.
  QJsonObject saveNodesAndConnections(const std::vector<unsigned int>& nodes,
                                      const std::set<BtGraphics::ConnectionId>& connections,
                                      bool keepRootSelection) const;
  void loadNodesAndConnections(const QJsonObject& json);
  QJsonDocument saveCurrentState() const;
  // saveCurrentState, looking again only at the nodes that may have changed since the last one.
  QJsonDocument saveChangedState();
  // What may have changed since the last snapshot, told as it changes. Nodes with a widget are
  // always looked at again, since a widget edits its node in place. After a change that may have
  // reached any node the next snapshot compares every node.
  void nodeChanged(BtGraphics::NodeId nodeId);
  void edgesChanged() { _edges_changed = true; }
  void anyNodeChanged() { _changed_nodes.reset(); }
  // Makes the canvas equal to the snapshot, keeping the nodes that did not change, and keeps
  // the snapshot as the model's current state.
  void loadState(const std::shared_ptr<QJsonDocument>& json);

  // New canvas ids for every node of a copy, its edges renumbered, positions moved; a node
  // whose uid is taken on the canvas (or earlier in the copy) gets a fresh one.
  void makeNewNodeIdsInScene(QJsonObject& sceneJson, const QSizeF& offset);
  // Refused as a whole, with nothing pasted, when the copy is not usable.
  vantu::Valid pasteNodes(QJsonObject& json, QSizeF offset);
  // The copy's base node lands on `position`.
  vantu::Valid pasteNodes(QJsonObject& json, QPointF position);

  void saveUndoState(UndoType type, const QVariant& data);

private:
  struct ModelXml
  {
    std::weak_ptr<vantu::NodeModel> model;
    vantu::NodeModel copy;
    QString xml;
    // The pass over the nodes in which the model was last found unchanged: the nodes of one model
    // need one look.
    std::uint64_t checked = 0;
  };

  // A node object of the last snapshot with the content it was written from.
  struct NodeObject
  {
    BtGraphics::NodeId id;
    vantu::NodeInstance content;
    QString fullName;
    QPointF position;
    QString backup;
    QJsonObject object;
  };

  // `transpose` exchanges x and y of the position; `stateUnchanged` says that the node's widget
  // already holds the object's "internal-data".
  void loadNode(const QJsonObject& nodeJson, bool transpose, bool stateUnchanged);
  QString modelBackup(const vantu::NodeModel::Ptr& model) const;
  // The node's entry of the last snapshot; null when there is none.
  const NodeObject* snapshotEntry(BtGraphics::NodeId nodeId) const;
  static bool sameContent(const NodeObject& entry, const vantu::NodeInstance& instance, const QString& fullName,
                          QPointF position, const QString& backup);
  // False when a model was changed in place since the last snapshot: that changes the object of
  // every node of it.
  bool modelsAsWritten() const;
  // The last snapshot's nodes brought up to date with those of the ids (sorted); returns their
  // array.
  QJsonArray updatedNodeArray(const std::vector<BtGraphics::NodeId>& ids);
  // The last snapshot's nodes match the canvas's, every one.
  bool snapshotMatchesCanvas() const;
  // The canvas's nodes in id order, each with the object a snapshot would hold for it now.
  struct CanvasObjects
  {
    std::vector<std::pair<BtGraphics::NodeId, const QJsonObject*>> nodes;
    std::deque<QJsonObject> written;
  };
  CanvasObjects canvasObjects() const;
  // The entry's object while the node is unchanged, else the node written afresh into `canvas`.
  const QJsonObject* objectNow(CanvasObjects& canvas, BtGraphics::NodeId id, const NodeObject* entry) const;
  // By comparing every node, or from the nodes told of while every change is told: the data of
  // the others is not read.
  CanvasObjects comparedCanvasObjects() const;
  CanvasObjects toldCanvasObjects() const;
  // The nodes told of since the last snapshot and those with a widget, sorted.
  std::vector<BtGraphics::NodeId> toldNodes() const;
  // The node's content is the one the entry was written from.
  bool unchanged(const NodeObject& entry) const;
  // saveNode, taking the last snapshot's object while the node's content is the same.
  QJsonObject nodeObject(BtGraphics::NodeId nodeId) const;
  // The objects of the edges, those of the last snapshot's edges shared.
  QJsonArray edgeArray(const std::vector<BtGraphics::ConnectionId>& sortedEdges) const;
  QJsonObject graphObject(const QJsonArray& nodes, const QJsonArray& edges, QPointF base,
                          const std::optional<QPointF>& rootPosition) const;
  // What a snapshot holds besides its objects: the ids of its nodes in the order its array holds
  // them, and its edges sorted, which are also the order its array holds them.
  struct KnownSnapshot
  {
    std::weak_ptr<const QJsonDocument> snapshot;
    std::vector<BtGraphics::NodeId> nodes;
    std::vector<BtGraphics::ConnectionId> sorted;
  };
  // Null when the snapshot is none of the recent ones.
  const KnownSnapshot* knownSnapshot(const std::shared_ptr<QJsonDocument>& snapshot) const;
  void rememberSnapshot(const std::shared_ptr<QJsonDocument>& snapshot, std::vector<BtGraphics::NodeId> nodes,
                        std::vector<BtGraphics::ConnectionId> sorted);

  BehaviorTreeInstanceGraphModel& _model;
  // Printing a model and holding equal node objects twice are what snapshots cost; both are
  // reused while the model or the node stays as it was. A node told of is compared in full, so an
  // edit needs to say which node it changed, not what.
  mutable std::unordered_map<const vantu::NodeModel*, ModelXml> _model_xml;
  // By id, as the last snapshot wrote them.
  mutable std::vector<NodeObject> _snapshot_nodes;
  // The last snapshot's edges, sorted, and their objects.
  mutable std::vector<BtGraphics::ConnectionId> _snapshot_edges;
  mutable QJsonArray _snapshot_edge_array;
  mutable QJsonArray _snapshot_node_array;
  // The ids told of since the last snapshot (unsorted, repeated); none when every node is to be
  // compared.
  mutable std::optional<std::vector<BtGraphics::NodeId>> _changed_nodes;
  mutable bool _edges_changed = true;
  // The snapshots written or restored last. Undo and redo go back and forth between a few
  // snapshots, and reading every node id and edge of one again would cost more than what most
  // steps restore. Snapshots never change once made.
  static constexpr std::size_t kKnownSnapshots = 4;
  std::deque<KnownSnapshot> _known_snapshots;
  // Counts the passes over the nodes (writings and restorations).
  mutable std::uint64_t _pass = 0;
};
