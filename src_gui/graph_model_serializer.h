#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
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
    // The writing in which the model was last found unchanged: the nodes of one model need one look.
    std::uint64_t checked = 0;
  };

  // A node object as last written, with the content it was written from.
  struct NodeObject
  {
    vantu::NodeInstance content;
    QString fullName;
    QPointF position;
    QString backup;
    QJsonObject object;
    // The writing that last wrote it.
    std::uint64_t written = 0;
  };

  // `transpose` exchanges x and y of the position; `stateUnchanged` says that the node's widget
  // already holds the object's "internal-data".
  void loadNode(const QJsonObject& nodeJson, bool transpose, bool stateUnchanged);
  QString modelBackup(const vantu::NodeModel::Ptr& model) const;
  // saveNode, reusing the object last written for the node while its content is the same.
  QJsonObject nodeObject(BtGraphics::NodeId nodeId) const;
  QJsonObject sharedConnectionObject(const BtGraphics::ConnectionId& connId) const;

  BehaviorTreeInstanceGraphModel& _model;
  // Printing a model and holding equal node objects twice are what snapshots cost; both are
  // reused while the model or the node stays as it was.
  mutable std::unordered_map<const vantu::NodeModel*, ModelXml> _model_xml;
  mutable std::unordered_map<BtGraphics::NodeId, NodeObject> _node_objects;
  mutable std::unordered_map<BtGraphics::ConnectionId, QJsonObject> _connection_objects;
  // Counts the writings (saveNodesAndConnections).
  mutable std::uint64_t _writing = 0;
};
