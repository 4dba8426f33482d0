// Hooks through the monitor mode: re-sent on the same tree only, refused ones kept, notices.
#include <QSignalSpy>
#include <QTableView>

#include <algorithm>

#include "message_capture.h"
#include "monitor/widgets/hooks_widget.h"
#include "monitor_mode_fixture.h"

namespace monitor_test
{
namespace
{
using BT::NodeStatus;

class MonitorHooksTest : public MonitorModeTest
{
protected:

  void setBreakpointAndForcedSuccess()
  {
    configureHook(2, [](Hook& hook) { hook.mode = Hook::BREAKPOINT; });
    configureHook(6, [](Hook& hook) {
      hook.mode = Hook::REPLACE;
      hook.desired_status = NodeStatus::SUCCESS;
    });
    settle();
    ASSERT_EQ(requestsOf('I').size(), 2u);
  }

  QString toolTip(int row) const { return hookRows().index(row, 0).data(Qt::ToolTipRole).toString(); }

  // A breakpoint on the node, and the executor stopped at it.
  void stopAtBreakpoint(vantu::UID uid)
  {
    configureHook(uid, [](Hook& hook) { hook.mode = Hook::BREAKPOINT; });
    settle();
    fake.publish(BreakpointNoticeFrames(std::to_string(uid)));
    ASSERT_TRUE(WaitUntil([&] { return promptItem() != nullptr && promptItem()->isVisible(); }));
  }
};

TEST_F(MonitorHooksTest, HooksGoBackToTheSameTreeAfterADrop)
{
  connectExecutor();
  setBreakpointAndForcedSuccess();
  const std::size_t before = fake.requests().size();
  dropAndReconnect();

  std::vector<char> sent;
  for (std::size_t i = before; i < fake.requests().size(); ++i)
  {
    const char type = fake.requests()[i].type();
    if (type == 'A' || type == 'I')
    {
      sent.push_back(type);
    }
  }
  EXPECT_EQ(sent, (std::vector<char>{'A', 'I', 'I'}));
  EXPECT_EQ(hookRows().rowCount(), 2);
  EXPECT_FALSE(toolTip(0).contains("Not sent"));
  EXPECT_TRUE(dialogs->warnings.isEmpty()) << dialogs->warnings.join("; ").toStdString();

  // And they still work: the breakpoint stops the executor again.
  fake.publish(BreakpointNoticeFrames("2"));
  ASSERT_TRUE(WaitUntil([&] { return promptItem() != nullptr && promptItem()->isVisible(); }));
}

TEST_F(MonitorHooksTest, HooksSetOnAnotherTreeAreNeverSentToThisOne)
{
  connectExecutor();
  setBreakpointAndForcedSuccess();
  FakeExecutor::TreeId other{};
  other[0] = 'B';
  fake.setTreeId(other);
  executorRunsAnotherTree();
  const std::size_t before = fake.requests().size();
  // Not even while the other tree is laid do its nodes show these hooks.
  QStringList marks;
  QObject::connect(views, &ViewController::nodeDecorationUpdated, &window,
                   [&](vantu::UID uid, const QString& icon) { marks << QString::number(uid) + icon; });
  dropAndReconnect();
  EXPECT_TRUE(std::ranges::all_of(marks, [](const QString& mark) { return mark == "2" || mark == "6"; }))
    << marks.join(", ").toStdString();

  for (std::size_t i = before; i < fake.requests().size(); ++i)
  {
    const char type = fake.requests()[i].type();
    EXPECT_TRUE(type == 'T' || type == 'S') << type;
  }
  ASSERT_EQ(hookRows().rowCount(), 2);
  // The rows keep the names of the tree the hooks were set on, greyed, and say why.
  EXPECT_EQ(hookRows().index(1, 0).data().toString(), "MainTree/last");
  EXPECT_TRUE(toolTip(0).endsWith("Not sent: the executor runs another tree")) << toolTip(0).toStdString();
  EXPECT_TRUE(hookRows().index(1, 0).data(Qt::ForegroundRole).isValid());
  ASSERT_TRUE(WaitUntil([&] { return !dialogs->warnings.isEmpty(); }));
  EXPECT_TRUE(dialogs->warnings.first().startsWith("Hooks not sent: The executor runs another tree"))
    << dialogs->warnings.first().toStdString();

  // A node set again by the user on this tree is sent, and only it.
  configureHook(6, [](Hook& hook) { hook.mode = Hook::BREAKPOINT; });
  settle();
  const auto inserts = requestsOf('I', before);
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_NE(inserts.front().payload().find("\"uid\":6"), std::string::npos);
  EXPECT_FALSE(toolTip(1).contains("Not sent"));

  // Another drop on this tree sends the new hook again and still withholds the old one.
  const std::size_t later = fake.requests().size();
  dropAndReconnect();
  EXPECT_EQ(requestsOf('A', later).size(), 1u);
  ASSERT_EQ(requestsOf('I', later).size(), 1u);
  EXPECT_NE(requestsOf('I', later).front().payload().find("\"uid\":6"), std::string::npos);
}

// The executor runs another tree, then the hooks' own again: they are enabled and sent again.
TEST_F(MonitorHooksTest, HooksComeBackWithTheTreeTheyWereSetOn)
{
  connectExecutor();
  setBreakpointAndForcedSuccess();
  executorRunsAnotherTree();
  dropAndReconnect();
  ASSERT_TRUE(WaitUntil([&] { return !dialogs->warnings.isEmpty(); }));
  ASSERT_TRUE(toolTip(0).endsWith("Not sent: the executor runs another tree"));

  fake.setTreeXml(kTreeXml);
  const std::size_t before = fake.requests().size();
  dropAndReconnect();
  settle();
  EXPECT_EQ(requestsOf('A', before).size(), 1u);
  EXPECT_EQ(requestsOf('I', before).size(), 2u);
  ASSERT_EQ(hookRows().rowCount(), 2);
  for (int row = 0; row < 2; ++row)
  {
    EXPECT_FALSE(toolTip(row).contains("Not sent")) << toolTip(row).toStdString();
    EXPECT_FALSE(hookRows().index(row, 0).data(Qt::ForegroundRole).isValid()) << row;
  }
  EXPECT_EQ(dialogs->warnings.size(), 1) << dialogs->warnings.join("\n---\n").toStdString();
  const auto* node = canvas(treeId("MainTree"))->graphModel()->getNodeInfo(nodeId(treeId("MainTree"), 2));
  EXPECT_EQ(node->decoration_icon, ":/resources/icons_svg/bell.svg");
  fake.publish(BreakpointNoticeFrames("2"));
  ASSERT_TRUE(WaitUntil([&] { return promptItem() != nullptr && promptItem()->isVisible(); }));
}

// An executor whose hook replies come too late: each reconnect sends the hooks again, they time
// out and the connection drops again. The user is told once; the repeats go to the log.
TEST_F(MonitorHooksTest, HookRepliesThatNeverComeAreToldOncePerOutage)
{
  connectExecutor();
  configureHook(2, [](Hook& hook) { hook.mode = Hook::BREAKPOINT; });
  settle();
  fake.setHandler('A', [this](const FakeExecutor::Request& request) {
    FakeExecutor::Reply reply = fake.defaultReply(request);
    reply.delay = std::chrono::milliseconds(400);
    return reply;
  });
  MessageCapture capture;
  const std::size_t cleared = fake.count('A');
  dropNextPoll = true;
  // The reconnections run on the event loop.
  ASSERT_TRUE(WaitUntil([&] { return fake.count('A') >= cleared + 3; }, 20000));
  ASSERT_TRUE(WaitUntil([&] {
    for (const auto& message : MessageCapture::messages())
    {
      if (message.type == QtWarningMsg && message.text.contains("may still hold hooks removed meanwhile"))
      {
        return true;
      }
    }
    return false;
  }));
  ASSERT_EQ(dialogs->warnings.size(), 1) << dialogs->warnings.join("\n---\n").toStdString();
  EXPECT_TRUE(dialogs->warnings.first().startsWith("Hooks: The executor may still hold hooks removed meanwhile"))
    << dialogs->warnings.first().toStdString();

  // The executor answers again: the next failure is news.
  fake.clearHandler('A');
  ASSERT_TRUE(WaitUntil([&] { return mode->communicationManager()->isConnected() && fake.count('I') > 1; }));
  settle();
  fake.setHandler('R', [](const FakeExecutor::Request&) { return FakeExecutor::Reply{{"error"}}; });
  configureHook(2, [](Hook& hook) { hook.mode = Hook::UNDEFINED; });
  settle();
  ASSERT_TRUE(WaitUntil([&] { return dialogs->warnings.size() == 2; }));
  EXPECT_EQ(dialogs->warnings.last(), "Hooks: The hook on node 2 is not removed: Server doesn't recognize the request");
}

TEST_F(MonitorHooksTest, ARefusedInsertIsShownAndItsNoticeStillPrompts)
{
  connectExecutor();
  fake.setHandler('I', [](const FakeExecutor::Request&) { return FakeExecutor::Reply{{"error"}}; });
  configureHook(2, [](Hook& hook) { hook.mode = Hook::BREAKPOINT; });
  settle();
  ASSERT_TRUE(WaitUntil([&] { return !dialogs->warnings.isEmpty(); }));
  EXPECT_EQ(dialogs->warnings.first(), "Hooks: The hook on node 2 is not set: Server doesn't recognize the request");
  ASSERT_EQ(hookRows().rowCount(), 1);
  EXPECT_TRUE(toolTip(0).endsWith("Not set on the executor: Server doesn't recognize the request"));

  fake.publish(BreakpointNoticeFrames("2"));
  ASSERT_TRUE(WaitUntil([&] { return promptItem() != nullptr && promptItem()->isVisible(); }));
  EXPECT_FALSE(toolTip(0).contains("Not set"));
}

TEST_F(MonitorHooksTest, BadNoticesAreSkippedAndLaterOnesStillWork)
{
  connectExecutor();
  configureHook(2, [](Hook& hook) { hook.mode = Hook::BREAKPOINT; });
  settle();
  MessageCapture capture;
  fake.publish({"\x02N\x01\x02\x03\x04"s, "2", "3"});
  ASSERT_TRUE(WaitUntil([&] {
    for (const auto& message : MessageCapture::messages())
    {
      if (message.type == QtWarningMsg && message.text == "breakPoint wrong format")
      {
        return true;
      }
    }
    return false;
  }));
  EXPECT_FALSE(promptItem()->isVisible());
  fake.publish(BreakpointNoticeFrames("2"));
  ASSERT_TRUE(WaitUntil([&] { return promptItem()->isVisible(); }));
}

// An executor that repeats the notice while it waits: the view zooms on the stop once, as it
// does on the next stop elsewhere.
TEST_F(MonitorHooksTest, AFloodOfNoticesForAWaitingNodeZoomsOnce)
{
  connectExecutor();
  configureHook(6, [](Hook& hook) { hook.mode = Hook::BREAKPOINT; });
  QSignalSpy focus(child<HooksWidget>("hooksWidget"), &HooksWidget::focusOnNodeRequested);
  stopAtBreakpoint(2);
  for (int i = 0; i < 2000; ++i)
  {
    fake.publish(BreakpointNoticeFrames("2"));
  }
  // Notices past the sockets' queues are dropped: the next stop is sent until it arrives.
  ASSERT_TRUE(WaitUntil([&] {
    fake.publish(BreakpointNoticeFrames("6"));
    return QTest::qWaitFor([&] { return focus.count() >= 2; }, 100);
  }));
  QCoreApplication::processEvents();
  ASSERT_EQ(focus.count(), 2);
  EXPECT_EQ(focus.at(0).first().value<vantu::UID>(), 2u);
  EXPECT_EQ(focus.at(1).first().value<vantu::UID>(), 6u);
}

TEST_F(MonitorHooksTest, ACanvasOpenedWhileTheExecutorWaitsShowsThePrompt)
{
  connectExecutor();
  stopAtBreakpoint(2);

  // Closed and opened again, the canvas gets its prompt back at once.
  views->clear();
  ASSERT_EQ(canvas(treeId("MainTree")), nullptr);
  views->onTreeShowRequested(treeId("MainTree"));
  ASSERT_NE(promptItem(), nullptr);
  EXPECT_TRUE(promptItem()->isVisible());
}

TEST_F(MonitorHooksTest, ThePromptFollowsThePortLayout)
{
  connectExecutor();
  stopAtBreakpoint(2);
  QWidget& prompt = *promptItem()->widget();
  const auto buttons = prompt.findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_GT(buttons[1]->y(), buttons[0]->y());

  // Side by side at once, above the node once it has moved.
  views->changeLayout(BtGraphics::PortLayout::Vertical);
  EXPECT_GT(buttons[1]->x(), buttons[0]->x());
  EXPECT_EQ(buttons[1]->y(), buttons[0]->y());
  ASSERT_TRUE(WaitUntil([&] {
    const QRectF node = views->nodeGeometry(treeId("MainTree"), 2).value();
    const QPointF pos = promptItem()->pos();
    return qAbs(pos.y() + prompt.height() - node.y()) < 0.5 &&
           qAbs(pos.x() + prompt.width() / 2.0 - node.center().x()) < 0.5;
  }));
}
}  // namespace
}  // namespace monitor_test
