#include <QDialog>

#include <vantu2/basic_types.h>

#include "behaviortreegraphmodel.h"
#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/port_realignment.h"
#include "editor/widgets/graphic_node_config.h"
#include "utils/modal_dialog.h"
#include "view_controller.h"
#include "widgets/graphics_widget.h"

void EditorMode::onConfigRequested(TreeID treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance,
                                   BtGraphics::ClickedArea area, int index)
{
  if (!instance || !instance->model)
  {
    return;
  }
  const std::vector<vantu::PortModel> formerPorts = instance->model->ports;
  GraphicNodeConfig dialog(instance, _data_controller->format() == BT::BRNCR_3, nullptr);
  dialog.openTab(area, index);
  if (RunModalDialog(dialog) != QDialog::Accepted)
  {
    return;
  }
  emit _view_controller->nodeInstanceUpdated(treeId, nodeId);
  if (instance->model->type == BT::NodeType::SUBTREE && !SamePortList(formerPorts, instance->model->ports))
  {
    syncSubtreeInstances(instance, formerPorts);
  }
}

void EditorMode::syncSubtreeInstances(const vantu::NodeInstance::Ptr& edited,
                                      const std::vector<vantu::PortModel>& formerPorts)
{
  // The dialog changed the port list of a model that other nodes share (the stored copy of the
  // edited node, the same tree on another canvas): their values still follow the former list.
  const vantu::NodeModel::Ptr changed = edited->model;
  const auto realign = [&](const vantu::NodeInstance::Ptr& node) {
    if (node && node != edited && node->model == changed)
    {
      RealignPortValues(*node, formerPorts);
    }
  };
  for (const auto& [treeId, tree] : _data_controller->trees())
  {
    for (const vantu::NodeInstance::Ptr& node : tree->nodes)
    {
      realign(node);
    }
  }
  _view_controller->forEachGraphicsWidget([&](GraphicsWidget* canvas) {
    BehaviorTreeInstanceGraphModel* graphModel = canvas->graphModel();
    for (const BtGraphics::NodeId id : graphModel->allNodeIds())
    {
      realign(graphModel->getNodeInfo(id)->instance);
    }
    graphModel->onInstancesChangedOutside();
  });

  // The library's model of the sub-tree takes the new list, and every instance of the sub-tree
  // follows it by port name.
  const QString name = QString::fromStdString(changed->name);
  const vantu::NodeModel::Ptr subtree = addSubTreeNodeModel(name, changed);
  if (subtree->type != BT::NodeType::SUBTREE)
  {
    return;
  }
  subtree->ports = changed->ports;
  for (const auto& [treeId, nodes] : _data_controller->getNodesUsingModel(name))
  {
    for (const vantu::NodeInstance::Ptr& node : nodes)
    {
      node->updateModel(subtree);
    }
    onTreeUpdated(treeId);
  }
  // The canvases re-point their nodes of the sub-tree, and the palette's row is renewed.
  emit _data_controller->modelUpdated(name, QString::fromUtf8(BT::toStr(BT::NodeType::SUBTREE)));
}
