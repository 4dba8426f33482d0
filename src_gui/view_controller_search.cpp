/*
 * Runs the node search and moves the view from hit to hit. searchNodes collects the uids that
 * match into one shared SearchResults, which the controller keeps and also hands to the graph
 * models of the canvases. nextResults steps the index inside that same object and focuses the node
 * it lands on. Focusing looks up the node's tree first, as a hit may lie in a tree that no canvas
 * shows.
 */
#include "view_controller.h"

#include <algorithm>

#include "behaviortreegraphmodel.h"
#include "data_controller.h"
#include "utils/message_box.h"
#include "utils/search_hits.h"
#include "widgets/graphics_widget.h"
#include "widgets/split_widget.h"

namespace
{

DataController::NodeList findNodes(const DataController& data, const SearchData& search)
{
  const QString pattern = SearchPattern(search.text);
  switch (search.type)
  {
    case SearchData::InstanceName:
      return data.findInstanceByName(pattern);
    case SearchData::NodeType:
      return data.findInstanceByModel(pattern);
    case SearchData::PortName:
      return data.findInstanceByPortName(pattern);
  }
  return {};
}

}  // namespace

SearchResults::Ptr ViewController::searchNodes(const SearchData& data)
{
  auto results = std::make_shared<SearchResults>();
  results->data = data;
  if (!data.text.empty() && _data_controller != nullptr)
  {
    for (const auto& node : findNodes(*_data_controller, data))
    {
      results->nodes.push_back(node->uid);
    }
    // currentIndex is a position in this list, so the order set here is the order that stepping
    // follows.
    std::ranges::sort(results->nodes);
  }
  // _search_results still holds the previous search here, so this has to run before the member is
  // replaced below. A negative index means no earlier hit was kept.
  results->currentIndex = KeptHitIndex(results->nodes, _search_results.get());
  if (results->currentIndex < 0)
  {
    results->currentIndex = firstHitInCurrentTree(results->nodes);
  }

  _search_results = results;
  // Hidden canvases restyle when their tab becomes current.
  forEachGraphicsWidget([&results](GraphicsWidget* canvas) {
    canvas->graphModel()->setSearchResults(results);
    if (canvas->isVisible())
    {
      canvas->graphModel()->updateSearch();
    }
  });
  return _search_results;
}

// Gives a position in `nodes`, not a uid, or -1 without a canvas, a data controller or a hit in
// the shown tree. With nodes {4, 9, 12}, of which 9 and 12 are in that tree, the result is 1.
std::int64_t ViewController::firstHitInCurrentTree(const std::vector<std::uint32_t>& nodes) const
{
  const GraphicsWidget* canvas = currentGraphicsWidget();
  if (canvas == nullptr || _data_controller == nullptr)
  {
    return -1;
  }
  const TreeID current = canvas->loadedTree();
  for (std::size_t i = 0; i < nodes.size(); ++i)
  {
    const auto found = _data_controller->getNodeWithUID(nodes[i]);
    if (found && found->first == current)
    {
      return static_cast<std::int64_t>(i);
    }
  }
  return -1;
}

std::int64_t ViewController::nextResults(bool inverse)
{
  if (_search_results == nullptr || _search_results->nodes.empty())
  {
    return -1;
  }
  // currentIndex may still be -1 here, when no hit lay in the shown tree.
  const std::int64_t index = SteppedHitIndex(_search_results->currentIndex, _search_results->nodes.size(), inverse);
  _search_results->currentIndex = index;
  onFocusOnNodeRequested(_search_results->nodes[static_cast<std::size_t>(index)]);
  return index;
}

void ViewController::onFocusOnNodeRequested(vantu::UID uid)
{
  const auto tree = findTreeContainingNode(uid);
  if (!tree)
  {
    ShowWarning(_parent_widget, "Unexpected behavior",
                QString("A breakpoint with uid: %1 reached!\nNo node with this specific uid found.").arg(uid));
    return;
  }
  // The tree is shown first, because the canvas that gets the focus request is whichever one is
  // current afterwards.
  onTreeShowRequested(*tree);
  if (GraphicsWidget* canvas = currentGraphicsWidget())
  {
    canvas->focusOnUID(uid);
  }
}

vantu::Expected<TreeID> ViewController::findTreeContainingNode(vantu::UID uid) const
{
  const auto canvases = _graphic_views->widgetsWithUID(uid);
  // A canvas that already holds the uid answers without the data controller, so this path works
  // even when that is null.
  if (!canvases.isEmpty())
  {
    return canvases.first()->loadedTree();
  }
  if (_data_controller == nullptr)
  {
    return std::unexpected(std::string("No loaded tree holds the uid."));
  }
  const auto found = _data_controller->getNodeWithUID(uid);
  if (!found)
  {
    return std::unexpected(found.error());
  }
  return found->first;
}
