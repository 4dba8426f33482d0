/*
 * Ties the gestures made on a graph scene to the graph model behind it. Connecting and
 * disconnecting edit the model and then emit connectionAdded or connectionRemoved; handlers on
 * those signals, and one for moved nodes, save the undo states. Drags are judged by their mime
 * format alone, and a drop passes the model name and the scene position on to the model.
 */
#include "widgets/drop_graphics_scene.h"

#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>

#include "behaviortreegraphmodel.h"

namespace
{

void acceptModelNames(QGraphicsSceneDragDropEvent* event)
{
  // Sets the flag both ways, so an event that arrives accepted is refused when the format is
  // missing.
  event->setAccepted(event->mimeData()->hasFormat(BtGraphics::BtGraphicsScene::ModelNameMimeType));
}

} // namespace

DropGraphicsScene::DropGraphicsScene(BehaviorTreeInstanceGraphModel* graphModel, QObject* parent)
  : BtGraphics::BtGraphicsScene(parent), _graphModel(graphModel)
{
  setPortLayout(_graphModel->portLayout());

  connect(this, &BtGraphicsScene::connectionAttempted, this,
          [this](BtGraphics::NodeId outNodeId, BtGraphics::NodeId inNodeId) {
            const BtGraphics::ConnectionId connection{outNodeId, inNodeId};
            if (_graphModel->connectionPossible(connection))
            {
              _graphModel->addConnection(connection);
              // Emitted after the edit, so the undo state is saved with the connection in place; a
              // refused attempt saves none.
              emit connectionAdded();
            }
          });
  connect(this, &BtGraphicsScene::disconnectRequested, this,
          [this](BtGraphics::NodeId nodeId, BtGraphics::PortType portType) {
            for (const auto& connection : _graphModel->connections(nodeId, portType))
            {
              _graphModel->deleteConnection(connection);
              // Emitted once per connection: a port side with three connections leads to three
              // saveUndoState calls.
              emit connectionRemoved();
            }
          });
  connect(this, &BtGraphicsScene::nodeMoved, this, [this](BtGraphics::NodeId nodeId) {
    _graphModel->saveUndoState(MOVE_NODE, QVariant::fromValue(nodeId));
  });
  connect(this, &BtGraphicsScene::connectionAdded, this,
          [this] { _graphModel->saveUndoState(ADD_CONNECTION, QVariant()); });
  connect(this, &BtGraphicsScene::connectionRemoved, this,
          [this] { _graphModel->saveUndoState(REMOVE_CONNECTION, QVariant()); });
}

DropGraphicsScene::~DropGraphicsScene() = default;

void DropGraphicsScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
  acceptModelNames(event);
}

void DropGraphicsScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
  acceptModelNames(event);
}

void DropGraphicsScene::dragLeaveEvent(QGraphicsSceneDragDropEvent* event)
{
  acceptModelNames(event);
}

void DropGraphicsScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
  // The model's DropNode flag is looked at here and not while dragging.
  if (!_graphModel->flags().testFlag(DropNode))
  {
    return;
  }
  acceptModelNames(event);
  if (event->isAccepted())
  {
    // The drag source has to supply the model name as UTF-8 bytes.
    const QString modelName = QString::fromUtf8(event->mimeData()->data(ModelNameMimeType));
    _graphModel->dropNode(modelName, event->scenePos(), BtGraphics::InvalidNodeId);
  }
}
