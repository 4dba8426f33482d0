#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <QTreeView>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "behaviortreegraphmodel.h"
#include "data_controller_fixture.h"
#include "fake_executor.h"
#include "monitor/hooks_manager.h"
#include "monitor/monitor_dialogs.h"
#include "monitor/monitor_mode.h"
#include "monitor/widgets/graphics_hook_prompt.h"
#include "monitor/zmq_communication_manager.h"
#include "utils/modal_dialog.h"
#include "view_controller.h"
#include "widgets/drop_graphics_scene.h"
#include "widgets/graphics_widget.h"
#include "widgets/split_widget.h"

namespace monitor_test
{
using namespace std::string_literals;

// An executor's two trees: MainTree uses Sub as a sub-tree. Uids as the executor gives them.
inline const std::string kTreeXml = R"(<root BRNCR_format="4" main_tree_to_execute="MainTree">
 <BehaviorTree ID="MainTree">
  <Sequence name="main_seq" _uid="1">
   <AlwaysSuccess name="first" _uid="2"/>
   <SubTree ID="Sub" name="sub" _fullpath="sub" _uid="3"/>
   <AlwaysFailure name="last" _uid="6"/>
  </Sequence>
 </BehaviorTree>
 <BehaviorTree ID="Sub" _fullpath="sub">
  <Fallback name="sub_fallback" _uid="4">
   <AlwaysSuccess name="inner" _uid="5"/>
  </Fallback>
 </BehaviorTree>
</root>)";

inline bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 10000)
{
  return QTest::qWaitFor(done, timeout_ms);
}

// Answers from the test; a hook dialog without an answer is cancelled.
class ScriptedMonitorDialogs : public MonitorDialogs
{
public:
  bool confirmExit(QWidget*) override
  {
    ++exitQuestions;
    return exitAnswer;
  }
  bool editHook(vantu::Monitor::Hook::Ptr hook, QWidget*) override
  {
    if (!hookAnswer)
    {
      return false;
    }
    hookAnswer(*hook);
    return true;
  }
  void showWarning(QWidget*, const QString& title, const QString& text) override { warnings << title + ": " + text; }
  QString saveLogFile(QWidget*, const QString& filter, const QString& suffix) override
  {
    logFileQuestions << filter + " " + suffix;
    return logFileAnswer;
  }

  bool exitAnswer = false;
  int exitQuestions = 0;
  std::function<void(vantu::Monitor::Hook&)> hookAnswer;
  QStringList warnings;
  // The log file chosen in "Save Log file as..."; empty cancels.
  QString logFileAnswer;
  QStringList logFileQuestions;
};

// The monitor mode as the main window holds it, with a fake executor to connect to.
class MonitorModeTest : public ::testing::Test
{
protected:
  using Hook = vantu::Monitor::Hook;

  void SetUp() override
  {
    QSettings settings;
    settings.clear();
    settings.setValue("Settings::monitor_timeout", 250);
    settings.setValue("ZMQConnectionWidget::host", "127.0.0.1");
    settings.setValue("ZMQConnectionWidget::port", QString::number(fake.port()));
    fake.setTreeXml(kTreeXml);
    fake.setStatusFrame(std::string());
    fake.setHandler('S', [this](const FakeExecutor::Request& request) {
      return dropNextPoll.exchange(false) ? FakeExecutor::Reply{{"error"}} : fake.defaultReply(request);
    });

    window.resize(1200, 800);
    data = new test_support::ScriptedController;
    data->setParent(&window);
    data->init();
    views = new ViewController(data, &window);
    views->init();
    views->updateStyle(true);
    mode = new MonitorMode(data, views, &window);
    mode->setDialogs(dialogs);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(mode->leftPanel());
    layout->addWidget(views->graphicViews(), 1);
    layout->addWidget(mode->rightPanel());
    layout->addWidget(mode->welcomeWidget());
    views->setModeFlags(mode->flags());
    mode->prepareToShow();
  }

  // Modes go before the controllers, as in the main window.
  void TearDown() override
  {
    delete mode;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ClearModalDialogAnswers();
  }

  template <typename T>
  T* child(const char* name) const
  {
    T* found = window.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  QString address() const { return QString("tcp://127.0.0.1:%1").arg(fake.port()); }
  TreeID treeId(const QString& name) const { return TreeID{address() + "/" + name, name}; }

  // Presses Connect and waits until the executor's main tree is shown and notices arrive.
  void connectExecutor()
  {
    child<QPushButton>("buttonConnect")->click();
    ASSERT_TRUE(WaitUntil([&] { return canvas(treeId("MainTree")) != nullptr; }));
    ASSERT_TRUE(fake.waitForSubscribers(++subscribers));
  }

  // The executor fails one poll: the client drops the connection and connects again. Returns
  // once the new connection polls and its tree is shown.
  void dropAndReconnect()
  {
    const std::size_t fetched = fake.count('T');
    dropNextPoll = true;
    // The reconnection runs on the event loop, which must keep turning meanwhile.
    ASSERT_TRUE(WaitUntil([&] {
      return fake.count('T') > fetched && !requestsOf('S', lastIndexOf('T')).empty() &&
             mode->communicationManager()->isConnected() && canvas(treeId("MainTree")) != nullptr;
    }));
    ASSERT_TRUE(fake.waitForSubscribers(++subscribers));
    // The tree is taken from the event loop once the client says it is connected.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    settle();
  }

  // Where the last request of a type stands among all requests.
  std::size_t lastIndexOf(char type) const
  {
    const auto all = fake.requests();
    for (std::size_t i = all.size(); i > 0; --i)
    {
      if (all[i - 1].type() == type)
      {
        return i - 1;
      }
    }
    return 0;
  }

  // The executor's tree with node 6 renamed: another tree, on which the uids name other nodes.
  void executorRunsAnotherTree()
  {
    std::string xml = kTreeXml;
    xml.replace(xml.find("\"last\""), 6, "\"grasp\"");
    fake.setTreeXml(xml);
  }

  void settle()
  {
    mode->hooksManager()->waitForRequests();
    QCoreApplication::processEvents();
  }

  GraphicsWidget* canvas(const TreeID& id) const
  {
    const auto canvases = views->splitWidget()->widgetsWithTreeId(id);
    return canvases.isEmpty() ? nullptr : canvases.first();
  }

  BtGraphics::NodeId nodeId(const TreeID& id, vantu::UID uid) const
  {
    const auto found = canvas(id)->graphModel()->nodeIdWithUID(uid);
    EXPECT_TRUE(found.has_value()) << uid;
    return found.value_or(BtGraphics::InvalidNodeId);
  }

  vantu::NodeInstance::Ptr instance(const TreeID& id, vantu::UID uid) const
  {
    return canvas(id)->graphModel()->getNodeInfo(nodeId(id, uid))->instance;
  }

  // The user clicks a node and answers the hook dialog with `answer`.
  void configureHook(vantu::UID uid, std::function<void(Hook&)> answer)
  {
    dialogs->hookAnswer = std::move(answer);
    const TreeID id = treeId("MainTree");
    mode->onConfigRequested(id, nodeId(id, uid), instance(id, uid), BtGraphics::ClickedArea::kNone, 0);
  }

  // The prompt's item on the main tree's canvas.
  QGraphicsProxyWidget* promptItem() const
  {
    for (QGraphicsItem* item : canvas(treeId("MainTree"))->scene()->items())
    {
      auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item);
      if (proxy != nullptr && qobject_cast<GraphicsHookPrompt*>(proxy->widget()) != nullptr)
      {
        return proxy;
      }
    }
    return nullptr;
  }

  // Requests of a type after the first `from` requests.
  std::vector<FakeExecutor::Request> requestsOf(char type, std::size_t from = 0) const
  {
    std::vector<FakeExecutor::Request> found;
    const auto all = fake.requests();
    for (std::size_t i = from; i < all.size(); ++i)
    {
      if (all[i].type() == type)
      {
        found.push_back(all[i]);
      }
    }
    return found;
  }

  QAbstractItemModel& hookRows() const { return *child<QTableView>("tableView")->model(); }

  // Before the fake, whose thread reads it until the fake is gone.
  std::atomic<bool> dropNextPoll{false};
  FakeExecutor fake;
  int subscribers = 0;
  QWidget window;
  test_support::ScriptedController* data = nullptr;
  ViewController* views = nullptr;
  MonitorMode* mode = nullptr;
  std::shared_ptr<ScriptedMonitorDialogs> dialogs = std::make_shared<ScriptedMonitorDialogs>();
};
}  // namespace monitor_test
