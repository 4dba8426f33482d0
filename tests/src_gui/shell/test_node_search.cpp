/*
 * Tests the search across loaded trees: which nodes match, which hit becomes current, how stepping
 * moves between trees, and when canvases carry the marks. A search returns the matching uids in
 * ascending order with an index into them; stepping moves that index and brings the hit's tree
 * forward, opening it if needed. The last test checks the two index helpers on plain numbers,
 * without any window.
 */
#include <QScrollBar>

#include <bt_graphics/bt_graphics_view.h>
#include <bt_graphics/bt_node_item.h>
#include <gtest/gtest.h>

#include "behaviortreegraphmodel.h"
#include "graph_lookups.h"
#include "search_fixture.h"
#include "test_support.h"
#include "utils/search_hits.h"

namespace
{

bool marked(const GraphicsWidget* canvas, const std::string& name)
{
  const auto* info = canvas->graphModel()->getNodeInfo(test_support::nodeIdByName(*canvas->graphModel(), name));
  // The flag in the model and the one on the drawn item must agree, so a mark that was never
  // passed on to the scene does not count.
  return info->matches_search && info->item->isSearchMatched();
}

}  // namespace

TEST_F(SearchTest, FindsNodesByNameTypeOrPortWithWildcardsRegardlessOfCase)
{
  struct Case
  {
    SearchData::Type type;
    std::string text;
    std::initializer_list<const char*> hits;
  };
  // A text matches anywhere in the name, so "door" also finds "wait_door". In "d?or_" the
  // underscore is literal, which leaves out "doorbell" and "wait_door". A type value outside the
  // three named ones finds nothing.
  const Case cases[] = {
      {SearchData::InstanceName, "door", {"door_open", "wait_door", "Door_close", "doorbell"}},
      {SearchData::InstanceName, "DOOR", {"door_open", "wait_door", "Door_close", "doorbell"}},
      {SearchData::InstanceName, "d?or_", {"door_open", "Door_close"}},
      {SearchData::InstanceName, "door*open", {"door_open"}},
      // Before a "/" the text names the tree.
      {SearchData::InstanceName, "Beta/door", {"Door_close"}},
      {SearchData::InstanceName, "zzz", {}},
      {SearchData::InstanceName, "", {}},
      {SearchData::NodeType, "sleep", {"wait_door", "nap"}},
      {SearchData::NodeType, "AlwaysF", {"fail_a"}},
      {SearchData::PortName, "MSEC", {"wait_door", "nap"}},
      {static_cast<SearchData::Type>(3), "door", {}},
  };
  for (const Case& c : cases)
  {
    const SearchResults::Ptr results = _views->searchNodes(SearchData{c.type, c.text});
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->nodes, sortedUids(c.hits)) << c.text << " type " << c.type;
    EXPECT_EQ(results->data.text, c.text);
    // No canvas is open, so there is no tree to pick a first hit from.
    EXPECT_EQ(results->currentIndex, -1) << c.text;
  }
}

TEST_F(SearchTest, TheFirstHitIsTakenFromTheCurrentCanvasAndRefiningKeepsTheUserNearIt)
{
  // Nodes take their uids in document order.
  ASSERT_EQ(sortedUids({"door_open", "wait_door", "Door_close", "doorbell"}),
            (std::vector{uidOf("door_open"), uidOf("wait_door"), uidOf("Door_close"), uidOf("doorbell")}));
  show("Alpha");
  show("Beta");
  EXPECT_EQ(_views->searchNodes(byName("door"))->currentIndex, 2);  // Door_close, Beta's first

  EXPECT_EQ(_views->nextResults(true), 1);  // wait_door
  EXPECT_EQ(_views->currentTreeId(), tree("Alpha"));
  // wait_door no longer matches: the next larger uid is Door_close.
  auto refined = _views->searchNodes(byName("door_"));
  EXPECT_EQ(refined->nodes[static_cast<std::size_t>(refined->currentIndex)], uidOf("Door_close"));
  refined = _views->searchNodes(byName("door_c"));
  // Door_close was the current hit and is now the only one, so it keeps its place at index 0.
  EXPECT_EQ(refined->currentIndex, 0);

  // Door_close is still a hit and stays current at index 2, so one step forward lands on 3.
  // Starting over from Alpha's first hit would have given 1.
  _views->searchNodes(byName("door"));
  EXPECT_EQ(_views->nextResults(false), 3);  // doorbell, whose tree opens
  EXPECT_EQ(_views->currentTreeId(), tree("Gamma"));
  // Every sequence's uid is smaller than doorbell's: the current tree's own hit is chosen.
  refined = _views->searchNodes(byName("_seq"));
  EXPECT_EQ(refined->nodes[static_cast<std::size_t>(refined->currentIndex)], uidOf("gamma_seq"));
}

TEST_F(SearchTest, SteppingWrapsAtBothEnds)
{
  show("Alpha");
  // The two hits are "wait_door" in Alpha at index 0 and "nap" in Beta at index 1. Passing true
  // steps backward, so 0 goes to 1 by wrapping at the front.
  EXPECT_EQ(_views->searchNodes(SearchData{SearchData::NodeType, "Sleep"})->currentIndex, 0);
  EXPECT_EQ(_views->nextResults(false), 1);
  EXPECT_EQ(_views->currentTreeId(), tree("Beta"));
  EXPECT_EQ(_views->nextResults(false), 0);
  EXPECT_EQ(_views->nextResults(true), 1);
  EXPECT_EQ(_views->nextResults(true), 0);
}

TEST_F(SearchTest, AnEmptySearchClearsTheMarksAndHasNothingToStepThrough)
{
  GraphicsWidget* alpha = show("Alpha");
  _views->searchNodes(byName("door"));
  EXPECT_TRUE(marked(alpha, "door_open"));
  EXPECT_FALSE(marked(alpha, "fail_a"));

  const SearchResults::Ptr empty = _views->searchNodes(byName(""));
  EXPECT_TRUE(empty->nodes.empty());
  EXPECT_EQ(empty->currentIndex, -1);
  EXPECT_FALSE(marked(alpha, "door_open"));
  EXPECT_EQ(_views->nextResults(false), -1);
  // Stepping through an empty result must not open a tab; only Alpha's is there.
  EXPECT_EQ(_views->splitWidget()->allWidgets().size(), 1);
}

TEST_F(SearchTest, HiddenCanvasesTakeTheMarksWhenTheirTabComesForward)
{
  GraphicsWidget* alpha = show("Alpha");
  GraphicsWidget* beta = show("Beta");
  _views->searchNodes(byName("door"));
  EXPECT_TRUE(marked(beta, "Door_close"));
  // A canvas behind another tab is not marked at search time; it catches up when it is shown
  // again, without a new search.
  EXPECT_FALSE(marked(alpha, "door_open"));
  show("Alpha");
  EXPECT_TRUE(marked(alpha, "door_open"));
}

TEST_F(SearchTest, AHitInATreeWithoutTabOpensItCentredOnTheNode)
{
  _views->searchNodes(byName("doorbell"));
  // With no canvas open the search has no current hit, so the first step forward goes from -1 to 0
  // and opens Gamma.
  ASSERT_EQ(_views->nextResults(false), 0);
  GraphicsWidget* gamma = _views->currentGraphicsWidget();
  ASSERT_NE(gamma, nullptr);
  EXPECT_EQ(gamma->loadedTree(), tree("Gamma"));
  EXPECT_TRUE(marked(gamma, "doorbell"));

  const auto id = test_support::nodeIdByName(*gamma->graphModel(), "doorbell");
  // The node's position is its top left corner, so the size is needed to get its centre in scene
  // coordinates.
  const QPointF nodeCentre = QRectF(gamma->graphModel()->nodePosition(id), gamma->graphModel()->nodeSize(id)).center();
  const QPointF viewCentre = gamma->view()->mapToScene(gamma->view()->viewport()->rect().center());
  EXPECT_NEAR(viewCentre.x(), nodeCentre.x(), 2.0);
  EXPECT_NEAR(viewCentre.y(), nodeCentre.y(), 2.0);
}

TEST_F(SearchTest, FocusingAUidThatNoTreeHoldsWarnsAndOpensNothing)
{
  test_support::LogCapture log;
  _views->onFocusOnNodeRequested(999999);
  // The doubled backslash matches a backslash followed by an n: the captured log holds the
  // message's line break in escaped form.
  EXPECT_TRUE(log.contains("A breakpoint with uid: 999999 reached!\\nNo node with this specific uid found."))
      << log.lines().join("\n").toStdString();
  EXPECT_TRUE(_views->splitWidget()->allWidgets().isEmpty());
}

TEST(SearchHits, StepsAndKeptHits)
{
  struct Step
  {
    std::int64_t current;
    std::size_t count;
    bool inverse;
    std::int64_t expected;
  };
  // From -1, where no hit is current, forward starts at the first hit and backward at the last, 2
  // of 3. Without hits the result is -1 in both directions.
  for (const Step& s : {Step{-1, 3, false, 0}, Step{-1, 3, true, 2}, Step{2, 3, false, 0}, Step{0, 3, true, 2},
                        Step{1, 3, true, 0}, Step{0, 1, false, 0}, Step{-1, 0, false, -1}, Step{0, 0, true, -1}})
  {
    EXPECT_EQ(SteppedHitIndex(s.current, s.count, s.inverse), s.expected)
        << s.current << " of " << s.count << (s.inverse ? " backward" : " forward");
  }

  SearchResults previous;
  previous.nodes = {5, 10, 15};
  const std::vector<std::uint32_t> refined{3, 10, 12};
  struct Kept
  {
    std::int64_t previousIndex;
    std::int64_t expected;
  };
  // The kept hit is the first refined uid not smaller than the previous one. Index 0 held uid 5,
  // which moves on to 10 at index 1; index 1 held 10 itself. Uid 15 has nothing at or above it,
  // and index 7 lies outside the old list, so both give -1.
  for (const Kept& k : {Kept{-1, -1}, Kept{0, 1}, Kept{1, 1}, Kept{2, -1}, Kept{7, -1}})
  {
    previous.currentIndex = k.previousIndex;
    EXPECT_EQ(KeptHitIndex(refined, &previous), k.expected) << k.previousIndex;
  }
  EXPECT_EQ(KeptHitIndex(refined, nullptr), -1);
}
