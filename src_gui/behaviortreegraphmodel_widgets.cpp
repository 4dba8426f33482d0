// A node's widget exists while the node can be seen: it is made when the node's item is first
// drawn readably in a view, a few per event-loop turn, and released once far out of sight. All a
// widget shows lives in the node's record, so a widget made later shows the same.
#include "behaviortreegraphmodel.h"

#include <QSignalBlocker>

#include <algorithm>
#include <memory>
#include <utility>

#include <bt_graphics/bt_graphics_scene.h>
#include <bt_graphics/bt_node_item.h>

#include "utils/batched_deletion.h"
#include "utils/event_loop_turn.h"
#include "widgets/node_internal_data.h"
#include "widgets/node_widget.h"

namespace
{

// A widget takes about a third of a millisecond: a turn makes a few, so that panning goes on.
constexpr std::size_t kWidgetsPerTurn = 20;
// Up to this many widgets stay, seen or not; above it those far out of sight go.
constexpr std::size_t kKeptWidgets = 400;
// Far out of sight: more than a view's own width or height away from what it shows.
constexpr double kSightMargin = 1.0;
// Destroying a widget costs about what making one does, and more under a window system.
constexpr std::size_t kWidgetsDestroyedPerTurn = 5;

}  // namespace

void BehaviorTreeInstanceGraphModel::setScene(BtGraphics::BtGraphicsScene* scene)
{
  if (_scene != nullptr)
  {
    disconnect(_scene, &BtGraphics::BtGraphicsScene::contentRequested, this, nullptr);
  }
  _scene = scene;
  if (_scene != nullptr)
  {
    connect(_scene, &BtGraphics::BtGraphicsScene::contentRequested, this,
            &BehaviorTreeInstanceGraphModel::onContentRequested);
  }
}

NodeWidget* BehaviorTreeInstanceGraphModel::nodeWidget(NodeId nodeId)
{
  NodeInfo* info = getNodeInfo(nodeId);
  if (info == nullptr || info->item == nullptr)
  {
    return nullptr;
  }
  return info->widget != nullptr ? info->widget : makeNodeWidget(nodeId, *info);
}

void BehaviorTreeInstanceGraphModel::makeAllNodeWidgets()
{
  std::vector<NodeId> ids;
  for (const auto& [id, info] : _nodes_info)
  {
    if (info.widget == nullptr && info.item != nullptr)
    {
      ids.push_back(id);
    }
  }
  for (std::size_t first = 0; first < ids.size(); first += kWidgetsPerTurn)
  {
    {
      const NodeWidget::SettingsBatch settings;
      for (std::size_t k = first; k < std::min(ids.size(), first + kWidgetsPerTurn); ++k)
      {
        if (NodeInfo* info = getNodeInfo(ids[k]); info != nullptr && info->widget == nullptr && info->item != nullptr)
        {
          makeNodeWidget(ids[k], *info);
        }
      }
    }
    // Each widget posts its layout and polish requests, and Qt merges a request by scanning
    // every pending event: left to pile up over thousands of widgets, that scan is quadratic.
    LetTheEventLoopTurn();
  }
}

void BehaviorTreeInstanceGraphModel::setNodeState(NodeId nodeId, const QJsonObject& state)
{
  NodeInfo* info = getNodeInfo(nodeId);
  if (info == nullptr)
  {
    return;
  }
  _serializer.nodeChanged(nodeId);
  if (info->widget != nullptr)
  {
    info->widget->loadState(state);
    notePortValues(nodeId, *info);
    return;
  }
  LoadNodeInternalData(*info->instance, state);
  refreshNodeContent(nodeId, *info);
}

void BehaviorTreeInstanceGraphModel::refreshNodeContent(NodeId nodeId, NodeInfo& info)
{
  _serializer.nodeChanged(nodeId);
  notePortValues(nodeId, info);
  if (info.widget != nullptr)
  {
    info.widget->onInstanceUpdated();
    return;
  }
  sizeNodeContent(nodeId, info);
  emit nodeUpdated(nodeId);
}

void BehaviorTreeInstanceGraphModel::sizeNodeContent(NodeId nodeId, NodeInfo& info)
{
  if (info.item == nullptr || info.widget != nullptr)
  {
    return;
  }
  const QByteArray key = NodeWidget::sizeKey(*info.instance, !info.decoration_icon.isEmpty());
  if (const auto known = NodeWidget::knownSize(key))
  {
    info.item->setContentSize(*known);
    info.item->recomputeGeometry();
    info.geometry_data.size = info.item->geometry().size();
    return;
  }
  // Measured on a widget made for the node, which remembers its size under the key.
  makeNodeWidget(nodeId, info);
  releaseNodeWidget(nodeId, info);
}

NodeWidget* BehaviorTreeInstanceGraphModel::makeNodeWidget(NodeId nodeId, NodeInfo& info)
{
  const QByteArray key = NodeWidget::sizeKey(*info.instance, !info.decoration_icon.isEmpty());
  auto* widget = new NodeWidget(info.instance, nullptr);
  {
    // The node's own state, which the model need not hear of again.
    const QSignalBlocker blocker(widget);
    if (!info.decoration_icon.isEmpty())
    {
      widget->setDecoration(info.decoration_icon, info.decoration_tooltip);
    }
    widget->lock(isNodeLocked(info));
    widget->expand(info.is_expanded_subtree);
    for (std::size_t port = 0; port < info.port_type_errors.size(); ++port)
    {
      if (!info.port_type_errors[port].isEmpty())
      {
        widget->setPortTypeMismatchError(port, info.port_type_errors[port]);
      }
    }
    if (!_highlighted_ports.isEmpty())
    {
      widget->highlightPorts(_highlighted_ports);
    }
    widget->finishSizing();
  }
  connectWidgetSignals(nodeId, widget);
  info.widget = widget;
  info.item->setEmbeddedWidget(widget);
  info.geometry_data.size = info.item->geometry().size();
  _widget_nodes.insert(nodeId);
  NodeWidget::rememberSize(key, widget->size());
  return widget;
}

void BehaviorTreeInstanceGraphModel::releaseNodeWidget(NodeId nodeId, NodeInfo& info)
{
  if (info.widget == nullptr)
  {
    return;
  }
  info.widget = nullptr;
  info.item->removeEmbeddedWidget();
  _widget_nodes.erase(nodeId);
  // What the widget changed stays in the node.
  _serializer.nodeChanged(nodeId);
}

void BehaviorTreeInstanceGraphModel::discardNodeItem(NodeInfo& info)
{
  BtGraphics::BtNodeItem* item = std::exchange(info.item, nullptr);
  if (info.widget == nullptr)
  {
    item->deleteLater();
    return;
  }
  // Nothing it says may reach a node that takes its id again (an undone deletion).
  info.widget->blockSignals(true);
  info.widget = nullptr;
  if (!_dying_items)
  {
    _dying_items = std::make_unique<vantu::BatchedDeletion>(kWidgetsDestroyedPerTurn);
  }
  _dying_items->add(item);
}

void BehaviorTreeInstanceGraphModel::onContentRequested(const std::vector<NodeId>& nodeIds)
{
  for (const NodeId id : nodeIds)
  {
    if (_requested_widgets.insert(id).second)
    {
      _widget_requests.push_back(id);
    }
  }
  if (!_widget_batch_scheduled && !_widget_requests.empty())
  {
    _widget_batch_scheduled = true;
    QMetaObject::invokeMethod(this, &BehaviorTreeInstanceGraphModel::makeRequestedWidgets, Qt::QueuedConnection);
  }
}

void BehaviorTreeInstanceGraphModel::makeRequestedWidgets()
{
  _widget_batch_scheduled = false;
  const std::vector<QRectF> sight = _scene != nullptr ? _scene->readableViewRects() : std::vector<QRectF>{};
  const NodeWidget::SettingsBatch settings;
  std::size_t made = 0;
  while (!_widget_requests.empty() && made < kWidgetsPerTurn)
  {
    const NodeId id = _widget_requests.front();
    _widget_requests.pop_front();
    _requested_widgets.erase(id);
    // A node panned past meanwhile asks again when it is drawn again.
    NodeInfo* info = getNodeInfo(id);
    if (info != nullptr && info->widget == nullptr && info->item != nullptr && inSight(*info, sight, 0))
    {
      makeNodeWidget(id, *info);
      ++made;
    }
  }
  if (!_widget_requests.empty())
  {
    _widget_batch_scheduled = true;
    QMetaObject::invokeMethod(this, &BehaviorTreeInstanceGraphModel::makeRequestedWidgets, Qt::QueuedConnection);
  }
  if (made > 0)
  {
    releaseUnseenWidgets();
  }
}

bool BehaviorTreeInstanceGraphModel::inSight(const NodeInfo& info, const std::vector<QRectF>& sight,
                                             double margin) const
{
  const QRectF bounds = info.item->sceneBoundingRect();
  return std::ranges::any_of(sight, [&](const QRectF& shown) {
    const double dx = margin * shown.width();
    const double dy = margin * shown.height();
    return shown.adjusted(-dx, -dy, dx, dy).intersects(bounds);
  });
}

void BehaviorTreeInstanceGraphModel::releaseUnseenWidgets()
{
  if (_widget_nodes.size() <= kKeptWidgets || _scene == nullptr)
  {
    return;
  }
  const std::vector<QRectF> sight = _scene->readableViewRects();
  const QGraphicsItem* focus = _scene->focusItem();
  std::vector<NodeId> far;
  for (const NodeId id : _widget_nodes)
  {
    const NodeInfo* info = getNodeInfo(id);
    // The user may be working on a selected or focused node wherever it is.
    if (info != nullptr && !info->item->isSelected() && (focus == nullptr || !info->item->isAncestorOf(focus)) &&
        !inSight(*info, sight, kSightMargin))
    {
      far.push_back(id);
    }
  }
  for (const NodeId id : far)
  {
    releaseNodeWidget(id, *getNodeInfo(id));
  }
}
