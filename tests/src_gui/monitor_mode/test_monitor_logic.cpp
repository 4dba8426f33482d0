// The monitor's plain rules: status folding and changes, the pace of showing them, idle outcomes,
// breakpoint prompt placement.
#include <gtest/gtest.h>

#include <QTest>
#include <QThread>

#include <optional>
#include <vector>

#include "monitor/hook_prompt_placement.h"
#include "monitor/monitor_statuses.h"
#include "monitor/status_pacer.h"

namespace
{
using BT::NodeStatus;

std::optional<NodeStatus> valueOf(const vantu::Expected<NodeStatus>& status)
{
  return status ? std::optional(*status) : std::nullopt;
}

TEST(MonitorStatuses, FoldsIdleValuesAndKeepsLastOutcome)
{
  struct Case
  {
    const char* name;
    std::vector<BT::NodeStatusMap> maps;
    std::optional<NodeStatus> current;
    std::optional<NodeStatus> last;
  };
  const Case cases[] = {
    {"idle after success", {{{7, NodeStatus::IDLE_FROM_SUCCESS}}}, NodeStatus::IDLE, NodeStatus::SUCCESS},
    {"idle after failure", {{{7, NodeStatus::IDLE_FROM_FAILURE}}}, NodeStatus::IDLE, NodeStatus::FAILURE},
    {"idle after running", {{{7, NodeStatus::IDLE_FROM_RUNNING}}}, NodeStatus::IDLE, NodeStatus::RUNNING},
    {"running then skipped", {{{7, NodeStatus::RUNNING}}, {{7, NodeStatus::SKIPPED}}}, NodeStatus::SKIPPED,
     NodeStatus::RUNNING},
    {"success then plain idle", {{{7, NodeStatus::SUCCESS}}, {{7, NodeStatus::IDLE}}}, NodeStatus::IDLE,
     NodeStatus::SUCCESS},
    {"gone from the next map", {{{7, NodeStatus::FAILURE}}, {{8, NodeStatus::RUNNING}}}, std::nullopt,
     NodeStatus::FAILURE},
    {"never ran", {{{7, NodeStatus::IDLE}}}, NodeStatus::IDLE, std::nullopt},
  };
  for (const Case& c : cases)
  {
    MonitorStatuses statuses;
    for (const auto& map : c.maps)
    {
      statuses.update(map);
    }
    EXPECT_EQ(valueOf(statuses.currentState(7)), c.current) << c.name;
    EXPECT_EQ(valueOf(statuses.lastActualState(7)), c.last) << c.name;
  }
}

// An executor reports every node at each poll: only what changed goes on to be shown.
TEST(MonitorStatuses, UpdatesGiveWhatChangedAndAClearMakesTheNextMapNew)
{
  MonitorStatuses statuses;
  const BT::NodeStatusMap first{{1, NodeStatus::RUNNING}, {2, NodeStatus::IDLE}, {3, NodeStatus::SUCCESS}};
  EXPECT_EQ(statuses.update(first), first);
  const BT::NodeStatusMap second{{1, NodeStatus::SUCCESS}, {2, NodeStatus::IDLE}, {3, NodeStatus::SUCCESS}};
  EXPECT_EQ(statuses.update(second), (BT::NodeStatusMap{{1, NodeStatus::SUCCESS}}));
  EXPECT_TRUE(statuses.update(second).empty());
  // A node the map no longer holds has no status, and is news when it comes back.
  EXPECT_TRUE(statuses.update({{1, NodeStatus::SUCCESS}}).empty());
  EXPECT_FALSE(statuses.currentState(2));
  EXPECT_EQ(statuses.update(second), (BT::NodeStatusMap{{2, NodeStatus::IDLE}, {3, NodeStatus::SUCCESS}}));
  statuses.clear();
  EXPECT_EQ(statuses.update(second), second);
}

// Showing statuses may cost a large tree tens of milliseconds a frame: what comes while a frame
// is shown is merged and shown later, each node's latest status winning.
TEST(StatusPacer, ShowsAtOnceAndMergesWhatComesMeanwhile)
{
  StatusPacer pacer;
  std::vector<BT::NodeStatusMap> shown;
  QObject::connect(&pacer, &StatusPacer::due, [&](const BT::NodeStatusMap& statuses) {
    shown.push_back(statuses);
    // A frame that takes a while.
    QThread::msleep(20);
  });
  pacer.add({});
  EXPECT_TRUE(shown.empty());
  pacer.add({{1, NodeStatus::RUNNING}});
  ASSERT_EQ(shown.size(), 1u) << "the first is shown at once";
  pacer.add({{1, NodeStatus::SUCCESS}, {2, NodeStatus::RUNNING}});
  pacer.add({{2, NodeStatus::FAILURE}});
  EXPECT_EQ(shown.size(), 1u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 5000));
  EXPECT_EQ(shown[1], (BT::NodeStatusMap{{1, NodeStatus::SUCCESS}, {2, NodeStatus::FAILURE}}));

  // Dropped when cleared.
  pacer.add({{3, NodeStatus::RUNNING}});
  pacer.clear();
  QTest::qWait(300);
  EXPECT_EQ(shown.size(), 2u);
}

// Held while the tree they belong to is not shown: kept and merged, and handed over in one go.
TEST(StatusPacer, KeepsWhatComesWhileHeldAndHandsItOverOnResume)
{
  StatusPacer pacer;
  std::vector<BT::NodeStatusMap> shown;
  QObject::connect(&pacer, &StatusPacer::due, [&](const BT::NodeStatusMap& statuses) { shown.push_back(statuses); });
  pacer.hold();
  pacer.add({{1, NodeStatus::RUNNING}, {2, NodeStatus::RUNNING}});
  pacer.add({{2, NodeStatus::SUCCESS}});
  QTest::qWait(100);
  EXPECT_TRUE(shown.empty());
  pacer.resume();
  ASSERT_EQ(shown.size(), 1u) << "the first hand-over is due at once";
  EXPECT_EQ(shown[0], (BT::NodeStatusMap{{1, NodeStatus::RUNNING}, {2, NodeStatus::SUCCESS}}));

  // A hold that comes while a hand-over waits its turn keeps it back too.
  pacer.add({{3, NodeStatus::RUNNING}});
  pacer.hold();
  QTest::qWait(300);
  EXPECT_EQ(shown.size(), 1u);
  pacer.resume();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 5000));
  EXPECT_EQ(shown[1], (BT::NodeStatusMap{{3, NodeStatus::RUNNING}}));
}

TEST(MonitorStatuses, UnknownNodesAndClearGiveNotFound)
{
  MonitorStatuses statuses;
  statuses.update({{3, NodeStatus::SUCCESS}});
  EXPECT_EQ(statuses.currentState(4).error(), "not found.");
  statuses.clear();
  EXPECT_EQ(statuses.currentState(3).error(), "not found.");
  EXPECT_EQ(statuses.lastActualState(3).error(), "not found.");
}

TEST(MonitorStatuses, IdleOutcomeMarksOnlyIdleNodesThatEnded)
{
  const vantu::Expected<NodeStatus> none = std::unexpected(std::string("not found."));
  struct Case
  {
    vantu::Expected<NodeStatus> current;
    vantu::Expected<NodeStatus> last;
    std::optional<NodeStatus> outcome;
  };
  const Case cases[] = {
    {NodeStatus::IDLE, NodeStatus::FAILURE, NodeStatus::FAILURE},
    {NodeStatus::IDLE, NodeStatus::SUCCESS, NodeStatus::SUCCESS},
    {NodeStatus::IDLE_FROM_FAILURE, NodeStatus::FAILURE, NodeStatus::FAILURE},
    {none, NodeStatus::SUCCESS, NodeStatus::SUCCESS},
    {NodeStatus::IDLE, NodeStatus::RUNNING, std::nullopt},
    {NodeStatus::RUNNING, NodeStatus::FAILURE, std::nullopt},
    {NodeStatus::SUCCESS, NodeStatus::SUCCESS, std::nullopt},
    {NodeStatus::SKIPPED, NodeStatus::SUCCESS, std::nullopt},
    {NodeStatus::IDLE, none, std::nullopt},
    {none, none, std::nullopt},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(IdleOutcome(c.current, c.last), c.outcome)
      << static_cast<int>(c.current.value_or(NodeStatus(-1))) << " / " << static_cast<int>(c.last.value_or(NodeStatus(-1)));
  }
}

TEST(HookPromptPlacement, BesideTheNodeAcrossTheTreesGrowth)
{
  const QRectF node(100, 200, 80, 40);
  const QSizeF prompt(60, 90);
  // Left of the node, centred vertically: (100 - 60, 200 + (40 - 90) / 2).
  EXPECT_EQ(HookPromptPosition(node, prompt, BtGraphics::PortLayout::Horizontal), QPointF(40, 175));
  // Above the node, centred horizontally: (100 + (80 - 60) / 2, 200 - 90).
  EXPECT_EQ(HookPromptPosition(node, prompt, BtGraphics::PortLayout::Vertical), QPointF(110, 110));
  EXPECT_EQ(HookPromptOrientation(BtGraphics::PortLayout::Horizontal), Qt::Vertical);
  EXPECT_EQ(HookPromptOrientation(BtGraphics::PortLayout::Vertical), Qt::Horizontal);
}
}  // namespace
