#pragma once

#include <QPoint>
#include <QString>

#include <bt_graphics/bt_types.h>

#include "definitions.h"
#include "editor/widgets/node_models_widget.h"

class QKeyEvent;
class QMenu;
class QWidgetAction;

// The insert-node popup: a compact palette shown as a pop-up menu at a point of a canvas,
// picked from with the keyboard or a double click. It reports the chosen model with the tree,
// position and parent node it was opened for.
//
// The menu shows this popup as the widget of its only action, and the action owns it:
// deleting menu() deletes the action and the popup with it, each once.
class NodeModelsPopup : public NodeModelsWidget
{
  Q_OBJECT

public:
  NodeModelsPopup(NodesTreeModel* model, QWidget* parent);

  QMenu* menu() const { return _scene_model_menu; }

  void requestNode(const QString& modelName);
  void resetView();
  void focus(const QModelIndex& index);
  void selectFirstItem();
  void selectLastItem();

public slots:
  // Returns once the menu has closed (at once in headless mode, where it is only shown).
  void popup(TreeID treeId, QPoint pos, BtGraphics::NodeId outNodeId);

signals:
  void nodeRequested(TreeID treeId, QString modelName, QPoint pos, BtGraphics::NodeId outNodeId);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void selectItem(bool first);

  QMenu* _scene_model_menu;
  QWidgetAction* _scene_model_action;
  TreeID _requester_tree;
  BtGraphics::NodeId _out_nodeId = BtGraphics::InvalidNodeId;
  QPoint _global_pos;
};
