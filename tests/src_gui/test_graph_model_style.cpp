/*
 * Node looks are tested by changing one input at a time (status, mode flags, the mode's hook,
 * decoration, search results or theme) and reading the style back from the graphics item or the
 * port widgets. Counts of nodeUpdated and reorderNeeded show that repeated input causes no
 * repeated work. The theme and the default node style are global, so the theme is loaded again for
 * each test, and the test that edits the default style puts it back. The last test covers
 * automatic arrangement and its undo step.
 */
#include "graph_edit_fixture.h"

#include "tree_model_business.h"
#include "utils/node_style.h"
#include "stylesheet.h"
#include "widgets/node_widget.h"
#include "widgets/port_edit.h"

#include <bt_graphics/bt_node_item.h>
#include <bt_graphics/bt_node_style.h>

#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <map>
#include <vector>

namespace
{

class GraphStyleTest : public GraphEditTest
{
protected:
  void SetUp() override
  {
    GraphEditTest::SetUp();
    TreeNodeStyle::Global().loadJSON(ThemeJsonText("dark", ":/resources"));
  }

  // Expected colours are looked up in the loaded theme instead of being written out, so a new
  // shade in the theme does not break the tests.
  static QColor theme(const char* key) { return TreeNodeStyle::Global().param(QString::fromLatin1(key)); }

  static int highlightedPorts(GraphModel& model)
  {
    int count = 0;
    for (const NodeId id : model.allNodeIds())
    {
      for (const PortEdit* edit : model.nodeWidget(id)->findChildren<PortEdit*>())
      {
        // A widget on which the property was never set returns an invalid QVariant, which reads as
        // false and adds nothing.
        count += edit->property("highlighted").toBool() ? 1 : 0;
      }
    }
    return count;
  }
};

// Records what the mode's hook saw and paints the font so that its effect can be seen.
class FontHook : public TreeModelBusiness
{
public:
  // The style arrives by reference, so what is assigned here is what the caller goes on to use.
  // The pen width matters as well as the font, because the status border is derived from it.
  void updateNodeStyle(BtGraphics::NodeId nodeId, vantu::UID uid, BtGraphics::BtNodeStyle& style) override
  {
    seen.emplace_back(nodeId, uid);
    style.FontColor = Qt::magenta;
    style.PenWidth = 2.0;
  }

  // Kept in call order, so back() is the latest call.
  std::vector<std::pair<BtGraphics::NodeId, vantu::UID>> seen;
};

TEST_F(GraphStyleTest, StatusColoursThePointsAndBorderAndIdleClearsThem)
{
  auto model = load("Main");
  const NodeId id = idOf(*model, "writer");
  // The pointer is kept through all the status changes below, which works because restyling
  // updates the existing item and does not replace it.
  const auto* item = model->getNodeInfo(id)->item;
  const vantu::UID uid = model->getNodeInfo(id)->uid();

  const struct
  {
    BT::NodeStatus status;
    const char* key;
  } cases[] = {
      {BT::NodeStatus::RUNNING, BT::RunningColor},
      {BT::NodeStatus::SUCCESS, BT::SuccessColor},
      {BT::NodeStatus::FAILURE, BT::FailureColor},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.key);
    // Statuses are keyed by 16-bit numbers, so the uid has to be narrowed to match.
    model->setNodeStatus({{static_cast<std::uint16_t>(uid), c.status}});
    const QColor colour = theme(c.key);
    // Without this check, two invalid colours could compare equal and the lines below would prove
    // nothing.
    ASSERT_TRUE(colour.isValid());
    EXPECT_EQ(item->style().ConnectionPointColor, colour);
    // In Qt a factor of 200 halves the brightness, so a colour with an HSV value of 240 ends up at
    // 120.
    EXPECT_EQ(item->style().FilledConnectionPointColor, colour.darker(200));
    EXPECT_TRUE(item->hasStatusBorder());
    EXPECT_EQ(item->statusBorderColor(), colour);
    EXPECT_DOUBLE_EQ(item->statusPenWidth(), 3.0 * item->style().PenWidth);
  }

  model->setNodeStatus({{static_cast<std::uint16_t>(uid), BT::NodeStatus::IDLE}});
  EXPECT_FALSE(item->hasStatusBorder());
  // Idle has to bring back the whole style, not just drop the border: no point colour of the
  // FAILURE case may remain.
  EXPECT_EQ(item->style(), BtGraphics::defaultNodeStyle().sanitized());
}

TEST_F(GraphStyleTest, SubtreeNodesGetTheLockedBackgroundUnlessTheModeDrawsAllAlike)
{
  auto model = load("Main");
  const NodeId id = idOf(*model, "deep");
  // "deep" belongs to "Main" itself and is merely marked as a sub-tree child here, which saves
  // expanding one. Setting the field does not restyle the node, hence the updateNodeStyle calls
  // below.
  model->getNodeInfo(id)->is_subtree_child = true;
  const QColor locked = theme(BT::LockedBackground);
  ASSERT_TRUE(locked.isValid());

  const struct
  {
    ModeFlags flags;
    bool lockedBackground;
  } cases[] = {{kEditorFlags, true}, {kMonitorFlags, false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.flags.toInt());
    _views.setModeFlags(c.flags);
    model->updateNodeStyle(id);
    const auto& style = model->getNodeInfo(id)->item->style();
    // Both end colours of the gradient are checked. In the editor they are the same locked colour,
    // while the monitor flags leave the default pair in place.
    const QColor expected = c.lockedBackground ? locked : BtGraphics::defaultNodeStyle().GradientColor0;
    EXPECT_EQ(style.GradientColor0, expected);
    EXPECT_EQ(style.GradientColor3, c.lockedBackground ? locked : BtGraphics::defaultNodeStyle().GradientColor3);
  }
  // A node of the tree itself keeps the theme's fill in every mode.
  _views.setModeFlags(kEditorFlags);
  // The editor flags are the ones that gave "deep" the locked fill, so the default fill here shows
  // that the choice also depends on is_subtree_child.
  model->updateNodeStyle(idOf(*model, "writer"));
  EXPECT_EQ(model->getNodeInfo(idOf(*model, "writer"))->item->style().GradientColor0,
            BtGraphics::defaultNodeStyle().GradientColor0);
}

TEST_F(GraphStyleTest, ModeHookAdjustsTheStyleBeforeTheStatusBorderIsApplied)
{
  auto model = load("Main");
  const GraphModel* canvas = model.get();
  // Answers with this one canvas whatever tree is asked for, so the views can get from a tree to
  // the canvas under test.
  _views.setCanvasLookup([canvas](const TreeID&) { return std::vector<const GraphModel*>{canvas}; });
  FontHook hook;
  _views.setTreeBusinessLogics(treeId("Main"), &hook);

  const NodeId id = idOf(*model, "writer");
  const vantu::UID uid = model->getNodeInfo(id)->uid();
  model->setNodeStatus({{static_cast<std::uint16_t>(uid), BT::NodeStatus::SUCCESS}});

  // Restyling happens inside setNodeStatus, so the hook has been called by now without running the
  // event loop. The check also guards back() on the next line.
  ASSERT_FALSE(hook.seen.empty());
  EXPECT_EQ(hook.seen.back(), std::make_pair(id, uid));
  const auto* item = model->getNodeInfo(id)->item;
  EXPECT_EQ(item->style().FontColor, QColor(Qt::magenta));
  // The border follows the style the hook left, so its width is the hook's pen times three.
  EXPECT_EQ(item->statusBorderColor(), theme(BT::SuccessColor));
  EXPECT_DOUBLE_EQ(item->statusPenWidth(), 6.0);
  // The hook is a local registered by address and is destroyed before the model, so its
  // registration is withdrawn while it still exists.
  _views.setTreeBusinessLogics(treeId("Main"), nullptr);
}

TEST_F(GraphStyleTest, StatusesMatchTheLowSixteenBitsButNeverUidZeroOrTheRoot)
{
  auto model = load("Main");
  vantu::NodeInstance& wide = instanceOf(*model, "writer");
  vantu::NodeInstance& zero = instanceOf(*model, "deep");
  vantu::NodeInstance& other = instanceOf(*model, "lonely");
  vantu::NodeInstance& root = *model->getNodeInfo(model->getRootNodeId())->instance;
  // Too large for 16 bits: 70000 - 65536 = 4464, the key used for this node in the status map
  // below.
  wide.uid = 70000;
  // Gives the zero key in the map a node it would match if uid 0 were not left out.
  zero.uid = 0;
  const auto rootKey = static_cast<std::uint16_t>(root.uid & 0xFFFFu);
  const auto otherKey = static_cast<std::uint16_t>(other.uid & 0xFFFFu);

  QSignalSpy updated(model.get(), &GraphModel::nodeUpdated);
  // The four entries cover a match on the low bits, uid 0, the root, and a node that is already
  // idle. Only the first may change anything.
  model->setNodeStatus({{4464, BT::NodeStatus::RUNNING}, {0, BT::NodeStatus::FAILURE},
                        {rootKey, BT::NodeStatus::SUCCESS}, {otherKey, BT::NodeStatus::IDLE}});

  EXPECT_EQ(wide.state, BT::NodeStatus::RUNNING);
  EXPECT_EQ(zero.state, BT::NodeStatus::IDLE);
  EXPECT_EQ(root.state, BT::NodeStatus::IDLE);
  // A node the map does not mention keeps its state.
  EXPECT_EQ(instanceOf(*model, "inv").state, BT::NodeStatus::IDLE);
  // Only the node whose state changed is restyled; the same map again restyles nothing.
  ASSERT_EQ(updated.count(), 1);
  EXPECT_EQ(updated.at(0).at(0).value<NodeId>(), idOf(*model, "writer"));
  model->setNodeStatus({{4464, BT::NodeStatus::RUNNING}});
  EXPECT_EQ(updated.count(), 1);
}

TEST_F(GraphStyleTest, SameDecorationTwiceAsksForOneRearrangement)
{
  auto model = load("Main");
  const NodeId id = idOf(*model, "writer");
  QSignalSpy reorder(model.get(), &GraphModel::reorderNeeded);
  const QString icon = QStringLiteral(":/resources/icons_svg/comment.svg");

  model->setNodeDecoration(id, icon, QStringLiteral("first"));
  // The icon is the same and just the text differs, which must not ask for another rearrangement.
  model->setNodeDecoration(id, icon, QStringLiteral("second"));
  EXPECT_EQ(reorder.count(), 1);
  // Replacing the icon with a null string is a real change, so the count goes from 1 to 2. This
  // call finds the node by uid instead of by NodeId.
  model->setNodeDecorationUID(model->getNodeInfo(id)->uid(), QString(), QString());
  EXPECT_EQ(reorder.count(), 2);
  // Neither this uid nor the invalid id below may lead to a request, so the count stays at 2.
  model->setNodeDecorationUID(5u, icon, QString());
  model->setNodeDecoration(BtGraphics::InvalidNodeId, icon, QString());
  EXPECT_EQ(reorder.count(), 2);
}

TEST_F(GraphStyleTest, PortsAreHighlightedOnlyWhenTwoOrMoreShareTheEntry)
{
  auto model = load("Main");
  // A single port holds this entry, so there is no partner to point out and nothing is marked.
  model->onHighlightPortsRequested(QStringLiteral("{alone}"));
  EXPECT_EQ(highlightedPorts(*model), 0);
  model->onHighlightPortsRequested(QStringLiteral("{shared}"));
  EXPECT_EQ(highlightedPorts(*model), 2);
  model->clearPortsHighlight();
  EXPECT_EQ(highlightedPorts(*model), 0);
}

TEST_F(GraphStyleTest, SearchMarksFollowTheResultsOncePerSetting)
{
  auto model = load("Main");
  const NodeId hit = idOf(*model, "writer");
  auto results = std::make_shared<SearchResults>();
  results->data.text = "writer";
  // Results name nodes by uid, not by NodeId.
  results->nodes = {model->getNodeInfo(hit)->uid()};

  QSignalSpy updated(model.get(), &GraphModel::nodeUpdated);
  model->setSearchResults(results);
  // Setting the results does not mark nodes already on the canvas. That waits for updateSearch,
  // and its second call finds nothing to change, so one nodeUpdated is sent in all.
  EXPECT_FALSE(model->getNodeInfo(hit)->matches_search);
  model->updateSearch();
  model->updateSearch();
  ASSERT_EQ(updated.count(), 1);
  EXPECT_TRUE(model->getNodeInfo(hit)->matches_search);
  EXPECT_TRUE(model->getNodeInfo(hit)->item->isSearchMatched());

  // A node created while the results stand is marked at once.
  vantu::NodeInstance copy = instanceOf(*model, "writer");
  const NodeId later = model->addNode(copy);
  EXPECT_TRUE(model->getNodeInfo(later)->matches_search);

  model->setSearchResults(nullptr);
  model->updateSearch();
  EXPECT_FALSE(model->getNodeInfo(hit)->matches_search);
  EXPECT_FALSE(model->getNodeInfo(hit)->item->isSearchMatched());
  EXPECT_FALSE(model->getNodeInfo(later)->matches_search);
  // One signal came from marking "writer" and two from clearing it and the added node: 1 + 2 = 3.
  // Marking the new node during addNode sends none.
  EXPECT_EQ(updated.count(), 3);
}

TEST_F(GraphStyleTest, ThemeChangeRestylesEveryNodeOneTurnLater)
{
  auto model = load("Main");
  const NodeId id = idOf(*model, "writer");
  // A copy of the global default style, needed to restore it at the end so that later tests do not
  // inherit the green font.
  const BtGraphics::BtNodeStyle saved = BtGraphics::defaultNodeStyle();
  BtGraphics::defaultNodeStyle().FontColor = Qt::green;
  emit model->styleUpdated();
  // The signal alone must not restyle yet. The work is queued and runs in processEvents below.
  EXPECT_NE(model->getNodeInfo(id)->item->style().FontColor, QColor(Qt::green));
  QCoreApplication::processEvents();
  EXPECT_EQ(model->getNodeInfo(id)->item->style().FontColor, QColor(Qt::green));
  BtGraphics::defaultNodeStyle() = saved;
}

TEST_F(GraphStyleTest, ArrangingFromADeepNodeArrangesTheWholeTreeAsOneStep)
{
  auto model = load("Main");
  // Loading leaves the tree arranged, so these positions are what a fresh arrangement has to
  // reproduce.
  std::map<NodeId, QPointF> arranged;
  for (const NodeId id : model->allNodeIds())
  {
    arranged[id] = model->nodePosition(id);
  }
  model->setNodePosition(idOf(*model, "top"), QPointF(-700, 900));
  model->setNodePosition(idOf(*model, "writer"), QPointF(1200, -40));
  // The two moves add no step by themselves. This call records them as the first one, which makes
  // the arrangement command 1.
  model->saveUndoState(UndoType::MOVE_NODE, QVariant::fromValue(idOf(*model, "writer")));

  // The node passed in is neither of the two that were moved, so both get back to their places
  // only if the whole tree is arranged, not just the part below "deep".
  model->autoArrangeTree(idOf(*model, "deep"));

  for (const auto& [id, position] : arranged)
  {
    EXPECT_EQ(model->nodePosition(id), position) << model->getNodeInfo(id)->instance->instance_name;
  }
  // One step for the moves and one for the arrangement, however many nodes it shifted.
  ASSERT_EQ(model->undoStack()->count(), 2);
  EXPECT_EQ(model->undoStack()->command(1)->text(), QStringLiteral("Reorder"));
}

}  // namespace
