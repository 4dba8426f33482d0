// The monitor mode against a fake executor, headless.
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include <bt_graphics/bt_graphics_view.h>

#include "mainwindow.h"
#include "message_capture.h"
#include "monitor/hook_prompt_placement.h"
#include "monitor/widgets/hooks_widget.h"
#include "monitor/widgets/widget_monitor_dialogs.h"
#include "monitor_mode_fixture.h"
#include "pixels_near.h"
#include "utils/node_style.h"
#include "widgets/trees_widget.h"

namespace monitor_test
{
namespace
{
using BT::NodeStatus;

QStringList rowTexts(const QAbstractItemModel& model, const QModelIndex& parent = {}, const QString& indent = {})
{
  QStringList texts;
  for (int row = 0; row < model.rowCount(parent); ++row)
  {
    const QModelIndex index = model.index(row, 0, parent);
    texts << indent + index.data().toString();
    texts << rowTexts(model, index, indent + "  ");
  }
  return texts;
}

// How many pixels of the node's picture are close to `colour`.
int pixelsOf(GraphicsWidget& canvas, BtGraphics::NodeId id, const QColor& colour)
{
  const BehaviorTreeInstanceGraphModel& model = *canvas.graphModel();
  const QRectF area(model.nodePosition(id), model.nodeSize(id));
  QImage image(area.size().toSize() * 2, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  canvas.scene()->render(&painter, QRectF(image.rect()), area);
  painter.end();
  return test_support::PixelsNear(image, colour);
}

// No writer plug-in: the toggle never shows a recording that does not happen.
TEST_F(MonitorModeTest, WithoutAWriterRecordSwitchesBackWithAMessage)
{
  connectExecutor();
  auto* record = child<QPushButton>("buttonRecord");
  record->click();
  EXPECT_FALSE(record->isChecked());
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs->warnings, QStringList{"Error: No plugins available to write logs"});
  EXPECT_TRUE(dialogs->logFileQuestions.isEmpty());
  EXPECT_TRUE(requestsOf('r').empty());
}

TEST_F(MonitorModeTest, ConnectingStoresTheTreesUnderTheAddressAndShowsTheMainTree)
{
  int state = -1;
  QObject::connect(views, &ViewController::stateChanged, [&](int value) { state = value; });
  connectExecutor();

  EXPECT_NE(data->findTree(treeId("MainTree"), true), nullptr);
  // A sub-tree is stored under the path the executor gives its instance.
  EXPECT_NE(data->findTree(treeId("sub"), true), nullptr);
  EXPECT_EQ(data->trees().size(), 2u);
  const auto* list = child<TreesWidget>("monitorTreesWidget")->findChild<QTreeView*>();
  EXPECT_EQ(rowTexts(*list->model()).join('|'), address() + "|  MainTree|    sub");
  EXPECT_FALSE(list->isColumnHidden(1));
  EXPECT_EQ(views->currentTreeId(), treeId("MainTree"));
  EXPECT_EQ(state, 1);
  EXPECT_TRUE(child<QPushButton>("buttonLog")->isEnabled());
  EXPECT_TRUE(child<QPushButton>("buttonRecord")->isEnabled());
  EXPECT_TRUE(child<HooksWidget>("hooksWidget")->isEnabled());
  EXPECT_TRUE(data->warnings.empty());
}

TEST_F(MonitorModeTest, StatusesFoldForTheMarksWhileTheCanvasesGetThemWhole)
{
  fake.setStatusFrame(StatusFrame({{1, 1}, {2, 12}, {6, 13}}));
  connectExecutor();
  GraphicsWidget& main = *canvas(treeId("MainTree"));
  ASSERT_TRUE(WaitUntil([&] { return instance(treeId("MainTree"), 6)->state == NodeStatus::IDLE_FROM_FAILURE; }));

  EXPECT_EQ(mode->currentState(2).value(), NodeStatus::IDLE);
  EXPECT_EQ(mode->lastActualState(2).value(), NodeStatus::SUCCESS);
  EXPECT_EQ(mode->currentState(1).value(), NodeStatus::RUNNING);
  EXPECT_EQ(mode->lastActualState(5).error(), "not found.");
  const auto stored = data->findTree(treeId("MainTree"), true);
  EXPECT_EQ(stored->nodes.front()->state, NodeStatus::RUNNING);
  EXPECT_EQ(instance(treeId("MainTree"), 2)->state, NodeStatus::IDLE_FROM_SUCCESS);

  // Idle nodes carry their last outcome as a dashed line; a running one the canvas's own border.
  const QColor success = TreeNodeStyle::Global().param(BT::SuccessColor);
  const QColor failure = TreeNodeStyle::Global().param(BT::FailureColor);
  const QColor running = TreeNodeStyle::Global().param(BT::RunningColor);
  QCoreApplication::processEvents();
  EXPECT_GT(pixelsOf(main, nodeId(treeId("MainTree"), 2), success), 20);
  EXPECT_EQ(pixelsOf(main, nodeId(treeId("MainTree"), 2), failure), 0);
  EXPECT_GT(pixelsOf(main, nodeId(treeId("MainTree"), 6), failure), 20);
  EXPECT_GT(pixelsOf(main, nodeId(treeId("MainTree"), 1), running), 20);
  EXPECT_EQ(pixelsOf(main, nodeId(treeId("MainTree"), 1), success), 0);
  EXPECT_EQ(pixelsOf(main, nodeId(treeId("MainTree"), 3), success) + pixelsOf(main, nodeId(treeId("MainTree"), 3), failure), 0);

  // Running again, the node drops the mark.
  fake.setStatusFrame(StatusFrame({{2, 1}}));
  ASSERT_TRUE(WaitUntil([&] { return instance(treeId("MainTree"), 2)->state == NodeStatus::RUNNING; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(pixelsOf(main, nodeId(treeId("MainTree"), 2), success), 0);
}

// Back on the same tree after a drop, the trees, canvases and views stay as the user left them;
// another tree is read anew. The trees whose blackboards the user watches stay watched.
TEST_F(MonitorModeTest, AReconnectKeepsWhatIsShownUnlessTheTreeChanged)
{
  fake.setStatusFrame(StatusFrame({{2, 12}}));
  connectExecutor();
  ASSERT_TRUE(WaitUntil([&] { return mode->lastActualState(2).has_value(); }));
  QAbstractItemModel& list = *child<TreesWidget>("monitorTreesWidget")->findChild<QTreeView*>()->model();
  const QModelIndex mainRow = list.index(0, 0, list.index(0, 0));
  ASSERT_EQ(mainRow.data().toString(), "MainTree");
  list.setData(mainRow.siblingAtColumn(1), Qt::Checked, Qt::CheckStateRole);
  const auto watched = [&] {
    const std::size_t after = lastIndexOf('T');
    return fake.waitFor([&](const std::vector<FakeExecutor::Request>& requests) {
      return std::any_of(requests.begin() + static_cast<std::ptrdiff_t>(after), requests.end(),
                         [](const FakeExecutor::Request& request) {
                           return request.type() == 'B' && request.payload() == "MainTree";
                         });
    });
  };
  ASSERT_TRUE(watched());
  const QPointer<GraphicsWidget> shown = canvas(treeId("MainTree"));
  const auto stored = data->findTree(treeId("MainTree"), true);
  shown->view()->scale(0.5, 0.5);
  const QTransform zoom = shown->view()->transform();

  // The executor was started anew: none of its nodes has run yet.
  fake.setStatusFrame(std::string());
  dropAndReconnect();
  EXPECT_EQ(canvas(treeId("MainTree")), shown.data());
  EXPECT_EQ(shown->view()->transform(), zoom);
  EXPECT_EQ(data->findTree(treeId("MainTree"), true), stored);
  EXPECT_FALSE(mode->lastActualState(2).has_value());
  EXPECT_EQ(list.index(0, 0, list.index(0, 0)).siblingAtColumn(1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_TRUE(watched());

  executorRunsAnotherTree();
  dropAndReconnect();
  EXPECT_TRUE(WaitUntil([&] { return shown.isNull(); }));
  EXPECT_EQ(data->getNodeNameWithUID(6), "grasp");
  EXPECT_EQ(list.index(0, 0, list.index(0, 0)).siblingAtColumn(1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_TRUE(watched());
}

// MainTree as one sequence over actions named `prefix` and their uid, uids 1 to `count`: large
// enough to be built over several turns of the event loop.
std::string largeTree(int count, const std::string& prefix)
{
  std::string xml = R"(<root BRNCR_format="4" main_tree_to_execute="MainTree"><BehaviorTree ID="MainTree">)";
  xml += R"(<Sequence name="top" _uid="1">)";
  for (int uid = 2; uid <= count; ++uid)
  {
    xml += "<AlwaysSuccess name=\"" + prefix + std::to_string(uid) + "\" _uid=\"" + std::to_string(uid) + "\"/>";
  }
  return xml + "</Sequence></BehaviorTree></root>";
}

constexpr int kLargeTree = 300;
constexpr vantu::UID kLaidMidway = kLargeTree / 2;

// Calls `midway` once, while the canvas of MainTree is being built and has laid half its nodes.
void whileBuilding(ViewController& views, QObject& context, std::function<void()> midway)
{
  auto pending = std::make_shared<std::function<void()>>(std::move(midway));
  QObject::connect(&views, &ViewController::nodeAdded, &context,
                   [pending](const TreeID&, BtGraphics::NodeId, const vantu::NodeInstance::Ptr& node) {
                     if (*pending && node != nullptr && node->uid == kLaidMidway)
                     {
                       std::exchange(*pending, {})();
                     }
                   });
}

// The node of MainTree's canvas with the uid, if the canvas shows one.
const vantu::NodeInstance* shownNode(const GraphicsWidget* canvas, vantu::UID uid)
{
  if (canvas == nullptr)
  {
    return nullptr;
  }
  const auto id = canvas->graphModel()->nodeIdWithUID(uid);
  return id ? canvas->graphModel()->getNodeInfo(*id)->instance.get() : nullptr;
}

// The statuses of another tree that come while its canvas is built are shown on it once it is
// shown, and never on the tree shown before.
TEST_F(MonitorModeTest, StatusesThatComeWhileAnotherTreeIsBuiltAreShownOnIt)
{
  fake.setStatusFrame(StatusFrame({{2, 12}}));
  connectExecutor();
  ASSERT_TRUE(WaitUntil([&] { return instance(treeId("MainTree"), 2)->state == NodeStatus::IDLE_FROM_SUCCESS; }));

  const BT::NodeStatusMap reported{{2, NodeStatus::SUCCESS}, {kLaidMidway + 1, NodeStatus::FAILURE}};
  fake.setTreeXml(largeTree(kLargeTree, "action_"));
  fake.setStatusFrame(StatusFrame({{2, 2}, {kLaidMidway + 1, 3}}));
  // One of them comes while the nodes are laid, the rest when the event loop turns.
  whileBuilding(*views, window, [&] { emit mode->communicationManager()->statusReady(reported); });
  // Every map shown after the executor is back, and whether the canvas then showed its tree.
  bool back = false;
  QObject::connect(mode->communicationManager(), &ZMQCommunicationManager::connected, &window, [&] { back = true; });
  std::vector<bool> shownOnTheNewTree;
  QObject::connect(views, &ViewController::statusReady, &window, [&] {
    if (back)
    {
      shownOnTheNewTree.push_back(shownNode(canvas(treeId("MainTree")), kLargeTree) != nullptr);
    }
  });
  dropAndReconnect();

  ASSERT_TRUE(WaitUntil([&] {
    const vantu::NodeInstance* node = shownNode(canvas(treeId("MainTree")), kLaidMidway + 1);
    return shownNode(canvas(treeId("MainTree")), kLargeTree) != nullptr && node->state == NodeStatus::FAILURE;
  }));
  EXPECT_EQ(instance(treeId("MainTree"), 2)->state, NodeStatus::SUCCESS);
  EXPECT_EQ(mode->currentState(kLaidMidway + 1).value(), NodeStatus::FAILURE);
  ASSERT_FALSE(shownOnTheNewTree.empty());
  EXPECT_EQ(std::ranges::count(shownOnTheNewTree, false), 0);
}

// The executor drops while another tree is built, and comes back with that tree or yet another:
// what is shown in the end is its tree, once, with its statuses, ready to record.
TEST_F(MonitorModeTest, ADropWhileAnotherTreeIsBuiltEndsOnTheExecutorsTree)
{
  connectExecutor();
  fake.setStatusFrame(StatusFrame({{kLargeTree, 3}}));
  struct Case
  {
    std::string built;
    std::string after;
  };
  for (const Case& c : {Case{"action_", "action_"}, Case{"grasp_", "other_"}})
  {
    SCOPED_TRACE(c.built + " then " + c.after);
    fake.setTreeXml(largeTree(kLargeTree, c.built));
    whileBuilding(*views, window, [&] {
      fake.setTreeXml(largeTree(kLargeTree, c.after));
      dropNextPoll = true;
      // The client polls on its own thread meanwhile.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (mode->communicationManager()->isConnected() && std::chrono::steady_clock::now() < deadline)
      {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_FALSE(mode->communicationManager()->isConnected());
    });
    dropNextPoll = true;
    const std::string last = c.after + std::to_string(kLargeTree);
    ASSERT_TRUE(WaitUntil([&] {
      const vantu::NodeInstance* node = shownNode(canvas(treeId("MainTree")), kLargeTree);
      return node != nullptr && node->instance_name == last && node->state == NodeStatus::FAILURE &&
             mode->communicationManager()->isConnected() && child<QPushButton>("buttonRecord")->isEnabled();
    }));
    settle();
    EXPECT_EQ(data->getNodeNameWithUID(kLargeTree).toStdString(), last);
    EXPECT_EQ(data->trees().size(), 1u);
    EXPECT_EQ(views->splitWidget()->widgetsWithTreeId(treeId("MainTree")).size(), 1);
    EXPECT_TRUE(child<QPushButton>("buttonLog")->isEnabled());
    EXPECT_EQ(mode->currentState(kLargeTree).value(), NodeStatus::FAILURE);
  }
}

TEST_F(MonitorModeTest, ABreakpointRoundTrip)
{
  connectExecutor();
  PresetModalDialogAnswer([](QDialog& dialog) {
    dialog.findChild<QRadioButton*>("rbBreakpoint")->setChecked(true);
    return int(QDialog::Accepted);
  });
  mode->setDialogs(std::make_shared<WidgetMonitorDialogs>());
  const TreeID main = treeId("MainTree");
  mode->onConfigRequested(main, nodeId(main, 2), instance(main, 2), BtGraphics::ClickedArea::kNone, 0);
  ASSERT_TRUE(fake.waitForCount('I', 1));
  EXPECT_EQ(requestsOf('I').front().payload(),
            R"({"desired_status":"SKIPPED","enabled":true,"mode":0,"once":false,"position":0,"uid":2})");
  ASSERT_EQ(hookRows().rowCount(), 1);
  EXPECT_EQ(hookRows().index(0, 0).data().toString(), "MainTree/first");

  fake.publish(BreakpointNoticeFrames("2"));
  QGraphicsProxyWidget* prompt = promptItem();
  ASSERT_NE(prompt, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return prompt->isVisible(); }));
  EXPECT_EQ(hookRows().index(0, 0).data(Qt::DecorationRole).value<QColor>(), QColor(Qt::red));
  const QRectF node = views->nodeGeometry(main, 2).value();
  EXPECT_EQ(prompt->pos(), HookPromptPosition(node, prompt->widget()->size(), BtGraphics::PortLayout::Horizontal));
  EXPECT_LT(prompt->pos().x() + prompt->widget()->width(), node.x() + 1);

  for (QPushButton* button : prompt->widget()->findChildren<QPushButton*>())
  {
    if (button->text() == "FAILURE")
    {
      button->click();
    }
  }
  ASSERT_TRUE(WaitUntil([&] { return !prompt->isVisible(); }));
  ASSERT_EQ(requestsOf('U').size(), 1u);
  EXPECT_EQ(requestsOf('U').front().payload(),
            R"({"desired_status":"FAILURE","position":0,"remove_when_done":false,"uid":2})");
  EXPECT_FALSE(hookRows().index(0, 0).data(Qt::DecorationRole).isValid());
  EXPECT_FALSE(child<QWidget>("breakpointButtonsFrame")->isEnabled());
}
TEST_F(MonitorModeTest, HidingEndsTheConnectionAndLeavesNothingBehind)
{
  connectExecutor();
  configureHook(2, [](Hook& hook) { hook.mode = Hook::BREAKPOINT; });
  mode->hooksManager()->waitForRequests();
  child<QPushButton>("buttonRecord")->setChecked(true);
  const std::size_t before = fake.requests().size();

  mode->prepareToHide();
  EXPECT_FALSE(mode->communicationManager()->isConnected());
  // The executor keeps no hook of a monitor that left.
  EXPECT_EQ(requestsOf('A', before).size(), 1u);
  EXPECT_TRUE(mode->hooksManager()->getHooks().empty());
  EXPECT_EQ(hookRows().rowCount(), 0);
  EXPECT_TRUE(data->trees().empty());
  for (const char* toggle : {"buttonRecord", "buttonLog"})
  {
    EXPECT_FALSE(child<QPushButton>(toggle)->isChecked()) << toggle;
    EXPECT_FALSE(child<QPushButton>(toggle)->isEnabled()) << toggle;
  }
  EXPECT_FALSE(child<QPushButton>("buttonConnect")->isChecked());
  // Nothing the mode hears from the views reaches it any more.
  QSignalSpy added(mode->hooksManager(), &HooksManager::hookAdded);
  emit views->nodeConfigRequested(treeId("MainTree"), 0, nullptr, BtGraphics::ClickedArea::kNone, 0);
  EXPECT_EQ(added.count(), 0);
}

TEST_F(MonitorModeTest, FormatThreeHidesTheCheckBoxesAndDisablesTheHooks)
{
  data->setFormat(BT::BRNCR_3);
  std::string xml = kTreeXml;
  xml.replace(xml.find("BRNCR_format=\"4\""), 16, "BRNCR_format=\"3\"");
  fake.setTreeXml(xml);
  connectExecutor();
  EXPECT_TRUE(child<TreesWidget>("monitorTreesWidget")->findChild<QTreeView*>()->isColumnHidden(1));
  EXPECT_FALSE(child<HooksWidget>("hooksWidget")->isEnabled());
  vantu::BTFormat = BT::BRNCR_4;
}

TEST_F(MonitorModeTest, LeavingAsksOnlyWhileConnectedWithTrees)
{
  EXPECT_TRUE(mode->canExit(true));
  connectExecutor();
  EXPECT_TRUE(mode->canExit(false));
  EXPECT_EQ(dialogs->exitQuestions, 0);
  EXPECT_FALSE(mode->canExit(true));
  dialogs->exitAnswer = true;
  EXPECT_TRUE(mode->canExit(true));
  EXPECT_EQ(dialogs->exitQuestions, 2);

  // Headless, the program's own question answers No without a window.
  mode->setDialogs(std::make_shared<WidgetMonitorDialogs>());
  MessageCapture capture;
  EXPECT_FALSE(mode->canExit(true));
  ASSERT_FALSE(MessageCapture::messages().isEmpty());
  EXPECT_TRUE(MessageCapture::messages().last().text.startsWith("[headless]"));
  EXPECT_TRUE(MessageCapture::messages().last().text.contains("Exiting monitor mode"));
}

// Answers the model wizard, noting whether the client's queued signal had been handled.
class WatchedModelDialogs : public test_support::FakeModelDialogs
{
public:
  std::optional<vantu::NodeModel> importModel(const QString& xml_text) override
  {
    insideConnectedSignal.push_back(!connectedDelivered);
    if (onAsked)
    {
      std::exchange(onAsked, nullptr)();
    }
    return FakeModelDialogs::importModel(xml_text);
  }

  bool connectedDelivered = false;
  std::vector<bool> insideConnectedSignal;
  std::function<void()> onAsked;
};

TEST_F(MonitorModeTest, TheModelWizardOpensOutsideTheClientsSignalAndANewConnectionWaitsForIt)
{
  std::string xml = kTreeXml;
  xml.replace(xml.find("<AlwaysFailure"), 14, "<Grasp");
  fake.setTreeXml(xml);
  auto wizard = std::make_shared<WatchedModelDialogs>();
  vantu::NodeModel grasp;
  grasp.name = "Grasp";
  grasp.type = BT::NodeType::ACTION;
  wizard->importAnswers = {grasp, grasp};
  data->desktop = true;
  data->setModelDialogs(wizard);
  QObject::connect(mode->communicationManager(), &ZMQCommunicationManager::connected, &window,
                   [&] { wizard->connectedDelivered = true; });
  // While the wizard is open the executor comes back: that load waits, and the first gives way.
  wizard->onAsked = [&] {
    wizard->connectedDelivered = false;
    emit mode->communicationManager()->connected();
  };

  connectExecutor();
  ASSERT_TRUE(WaitUntil([&] { return wizard->insideConnectedSignal.size() == 2; }));
  ASSERT_TRUE(WaitUntil([&] { return canvas(treeId("MainTree")) != nullptr; }));
  EXPECT_EQ(wizard->insideConnectedSignal, (std::vector<bool>{false, false}));
  const auto* list = child<TreesWidget>("monitorTreesWidget")->findChild<QTreeView*>();
  EXPECT_EQ(rowTexts(*list->model()).join('|'), address() + "|  MainTree|    sub");
  EXPECT_EQ(data->trees().size(), 2u);
  EXPECT_EQ(views->splitWidget()->widgetsWithTreeId(treeId("MainTree")).size(), 1);
}

// The main window's forced switch, as automation and --file use it.
TEST(MonitorModeInWindow, AForcedSwitchDisconnectsCleanlyAndTheWindowCloses)
{
  FakeExecutor fake;
  fake.setTreeXml(kTreeXml);
  QSettings().clear();
  QSettings().setValue("ZMQConnectionWidget::host", "127.0.0.1");
  QSettings().setValue("ZMQConnectionWidget::port", QString::number(fake.port()));
  auto window = std::make_unique<MainWindow>();
  window->switchMode("Monitor");
  window->findChild<QPushButton*>("buttonConnect")->click();
  auto* monitor = window->findChild<MonitorMode*>();
  ASSERT_TRUE(WaitUntil([&] { return monitor->communicationManager()->isConnected() && !window->findChild<DataController*>()->trees().empty(); }));
  monitor->hooksManager()->addHook(std::make_shared<vantu::Monitor::Hook>(std::uint16_t{2}));

  window->switchMode("Editor");
  EXPECT_EQ(window->currentModeName(), "Editor");
  EXPECT_FALSE(monitor->communicationManager()->isConnected());
  EXPECT_TRUE(fake.waitForCount('A', 1));
  EXPECT_TRUE(monitor->hooksManager()->getHooks().empty());

  // Closed while connected, with hooks on their way: the executor still hears that the monitor
  // left, and no request outlives the client it uses (the sanitizers would tell).
  window->switchMode("Monitor");
  window->findChild<QPushButton*>("buttonConnect")->click();
  ASSERT_TRUE(WaitUntil([&] { return monitor->communicationManager()->isConnected(); }));
  ASSERT_TRUE(WaitUntil([&] { return !window->findChild<DataController*>()->trees().empty(); }));
  fake.setHandler('I', [&fake](const FakeExecutor::Request& request) {
    FakeExecutor::Reply reply = fake.defaultReply(request);
    reply.delay = std::chrono::milliseconds(300);
    return reply;
  });
  for (const std::uint16_t uid : {2, 5, 6})
  {
    monitor->hooksManager()->addHook(std::make_shared<vantu::Monitor::Hook>(uid));
  }
  ASSERT_TRUE(fake.waitForCount('I', 1));
  // It goes out behind the slow reply, which the client no longer waits for.
  window.reset();
  EXPECT_TRUE(fake.waitForCount('A', 2));
  EXPECT_EQ(fake.count('A'), 2u);
}
}  // namespace
}  // namespace monitor_test
