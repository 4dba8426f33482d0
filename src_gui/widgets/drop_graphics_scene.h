#pragma once

#include <bt_graphics/bt_graphics_scene.h>

class BehaviorTreeInstanceGraphModel;

// The scene of a canvas: takes node models dragged from the palette and turns the scene's
// editing gestures (connecting, disconnecting, moving) into graph-model edits with undo steps.
class DropGraphicsScene : public BtGraphics::BtGraphicsScene
{
  Q_OBJECT

public:
  DropGraphicsScene(BehaviorTreeInstanceGraphModel* graphModel, QObject* parent);
  ~DropGraphicsScene() override;

protected:
  void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
  void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
  void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
  void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
  BehaviorTreeInstanceGraphModel* _graphModel;
};
