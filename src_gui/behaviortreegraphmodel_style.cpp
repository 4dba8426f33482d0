#include "behaviortreegraphmodel.h"

#include <algorithm>

#include <bt_graphics/bt_connection_item.h>
#include <bt_graphics/bt_node_item.h>
#include <bt_graphics/bt_node_style.h>

#include "utils/node_style.h"
#include "view_controller.h"
#include "widgets/node_widget.h"
#include "widgets/port_edit.h"

namespace
{

constexpr double kStatusBorderWidthFactor = 3.0;
constexpr int kFilledPointDarkness = 200;
constexpr const char* kRootName = "Root";
// Above this many restyled nodes the whole scene is repainted rather than each node's box.
constexpr std::size_t kItemUpdatesPerScene = 16;

// The theme's colour of a run-time status; invalid for states drawn without one.
QColor statusColor(BT::NodeStatus state)
{
  static const QString running = QString::fromLatin1(BT::RunningColor);
  static const QString success = QString::fromLatin1(BT::SuccessColor);
  static const QString failure = QString::fromLatin1(BT::FailureColor);
  switch (state)
  {
    case BT::NodeStatus::RUNNING:
      return TreeNodeStyle::Global().param(running);
    case BT::NodeStatus::SUCCESS:
      return TreeNodeStyle::Global().param(success);
    case BT::NodeStatus::FAILURE:
      return TreeNodeStyle::Global().param(failure);
    default:
      return {};
  }
}

}  // namespace

bool BehaviorTreeInstanceGraphModel::isRootNode(NodeId nodeId) const
{
  if (nodeId != _rootID)
  {
    return false;
  }
  const NodeInfo* info = getNodeInfo(nodeId);
  return info != nullptr && info->model() != nullptr && info->model()->name == kRootName;
}

bool BehaviorTreeInstanceGraphModel::searchHolds(vantu::UID uid) const
{
  return _search_results != nullptr && std::ranges::binary_search(_search_results->nodes, uid);
}

void BehaviorTreeInstanceGraphModel::updateNodeStyle(NodeId nodeId)
{
  const NodeInfo* info = getNodeInfo(nodeId);
  if (info == nullptr || info->item == nullptr)
  {
    return;
  }
  BtGraphics::BtNodeStyle style = BtGraphics::defaultNodeStyle();
  if (info->lockedSubtree() && !flags().testFlag(AllNormalStyle))
  {
    const QColor locked = TreeNodeStyle::Global().param(QString::fromLatin1(BT::LockedBackground));
    style.GradientColor0 = locked;
    style.GradientColor1 = locked;
    style.GradientColor2 = locked;
    style.GradientColor3 = locked;
  }
  const QColor status = statusColor(info->instance->state);
  if (status.isValid())
  {
    style.ConnectionPointColor = status;
    style.FilledConnectionPointColor = status.darker(kFilledPointDarkness);
  }
  if (_view_controller != nullptr)
  {
    _view_controller->updateNodeStyle(_loaded_tree, nodeId, style);
  }

  // The hook may have removed the node; the mark and the border are ours, not the hook's.
  info = getNodeInfo(nodeId);
  if (info == nullptr || info->item == nullptr)
  {
    return;
  }
  // Each call below repaints the item and some re-index it: a monitor restyles thousands of
  // nodes a second, so only what differs is handed on.
  BtGraphics::BtNodeItem* item = info->item;
  if (item->style() != style.sanitized())
  {
    item->setStyle(style);
  }
  if (item->isSearchMatched() != info->matches_search)
  {
    item->setSearchMatched(info->matches_search);
  }
  if (status.isValid())
  {
    if (!item->hasStatusBorder() || item->statusBorderColor() != status ||
        item->statusPenWidth() != kStatusBorderWidthFactor * item->style().PenWidth)
    {
      item->setStatusBorderColor(status, kStatusBorderWidthFactor);
    }
  }
  else if (item->hasStatusBorder())
  {
    item->hideStatusBorder();
  }
}

void BehaviorTreeInstanceGraphModel::updateConnectionStyles()
{
  const BtGraphics::BtConnectionStyle style = BtGraphics::defaultConnectionStyle().sanitized();
  for (const auto& [id, info] : _nodes_info)
  {
    if (info.item == nullptr)
    {
      continue;
    }
    for (BtGraphics::BtConnectionItem* connection : info.item->connections())
    {
      // Each edge once, from its parent's side.
      if (connection->sourceNode() == info.item && connection->style() != style)
      {
        connection->setStyle(style);
      }
    }
  }
}

void BehaviorTreeInstanceGraphModel::setNodeStatus(const BT::NodeStatusMap& statuses)
{
  std::vector<NodeId> changed;
  for (auto& [id, info] : _nodes_info)
  {
    // The "Root" node takes its uid from the same counter as the tree's nodes, so its low
    // bits may name an executor's node.
    if (info.instance == nullptr || info.uid() == 0 || isRootNode(id))
    {
      continue;
    }
    const auto found = statuses.find(static_cast<std::uint16_t>(info.uid() & 0xFFFFu));
    if (found != statuses.end() && info.instance->state != found->second)
    {
      info.instance->state = found->second;
      _serializer.nodeChanged(id);
      changed.push_back(id);
    }
  }
  // Restyling many nodes dirties the whole tree anyway: one update of the scene spares Qt the
  // bookkeeping of every item's own update until the next paint.
  if (_scene != nullptr && changed.size() > kItemUpdatesPerScene)
  {
    _scene->update();
  }
  // Emitted after the walk, since listeners may change the set of nodes.
  for (const NodeId id : changed)
  {
    emit nodeUpdated(id);
  }
}

void BehaviorTreeInstanceGraphModel::setNodeDecoration(NodeId nodeId, const QString& iconPath, const QString& tooltip)
{
  NodeInfo* info = getNodeInfo(nodeId);
  if (info == nullptr)
  {
    return;
  }
  const bool changed = iconPath != info->decoration_icon;
  info->decoration_icon = iconPath;
  info->decoration_tooltip = tooltip;
  if (info->widget != nullptr)
  {
    info->widget->setDecoration(iconPath, tooltip);
  }
  else if (changed)
  {
    // What the widget's new header would set off: the node takes the room of its new look.
    sizeNodeContent(nodeId, *info);
    emit nodeUpdated(nodeId);
  }
  if (changed)
  {
    emit reorderNeeded();
  }
}

void BehaviorTreeInstanceGraphModel::setNodeDecorationUID(unsigned uid, const QString& iconPath,
                                                          const QString& tooltip)
{
  if (const auto id = nodeIdWithUID(uid))
  {
    setNodeDecoration(*id, iconPath, tooltip);
  }
}

void BehaviorTreeInstanceGraphModel::setSearchResults(SearchResults::Ptr results)
{
  _search_results = std::move(results);
  _search_updated = false;
}

void BehaviorTreeInstanceGraphModel::updateSearch()
{
  if (_search_updated)
  {
    return;
  }
  _search_updated = true;
  std::vector<NodeId> changed;
  for (auto& [id, info] : _nodes_info)
  {
    const bool matches = searchHolds(info.uid());
    if (matches != info.matches_search)
    {
      info.matches_search = matches;
      changed.push_back(id);
    }
  }
  for (const NodeId id : changed)
  {
    emit nodeUpdated(id);
  }
}

void BehaviorTreeInstanceGraphModel::onHighlightPortsRequested(QString text)
{
  // Counted on the values, which every node holds, widget or not.
  int marked = 0;
  if (text.startsWith(QLatin1Char('{')))
  {
    for (const auto& [id, info] : _nodes_info)
    {
      if (info.model() == nullptr)
      {
        continue;
      }
      const auto& ports = info.model()->ports;
      const auto& values = info.instance->port_values;
      for (std::size_t i = 0; i < std::min(ports.size(), values.size()); ++i)
      {
        if (values[i].find('{') != std::string::npos &&
            PortEdit::highlights(
                PortEdit::interpretedValue(QString::fromStdString(values[i]), QString::fromStdString(ports[i].name)),
                text))
        {
          ++marked;
        }
      }
    }
  }
  // A reference that a single port uses links nothing.
  _highlighted_ports = marked >= 2 ? text : QString();
  for (const NodeId id : _widget_nodes)
  {
    getNodeInfo(id)->widget->highlightPorts(_highlighted_ports);
  }
}

void BehaviorTreeInstanceGraphModel::clearPortsHighlight()
{
  onHighlightPortsRequested(QString());
}

void BehaviorTreeInstanceGraphModel::autoArrangeTree(NodeId nodeId)
{
  if (!nodeExists(nodeId))
  {
    return;
  }
  NodeId top = nodeId;
  // The connection rules refuse cycles; the bound only keeps a broken graph from hanging us.
  for (std::size_t steps = 0; steps < _nodes_info.size(); ++steps)
  {
    const ConnectionIdSet parents = connections(top, PortType::In);
    if (parents.empty())
    {
      break;
    }
    top = parents.begin()->outNodeId;
  }
  autoArrangeNodes(top);
  saveUndoState(UndoType::REORDER, QVariant());
}
