/*
 * Exercises the node configuration dialog and the node-models popup by emitting the view
 * controller's request signals and checking the graph, the stored trees and the written XML. The
 * fixture writes kSubTrees to a temporary file, opens it in the editor and keeps the id of its
 * Main tree, whose canvas the helpers read. A dialog's answer has to be preset before its request
 * goes out, because the results are checked right after the emit. Two tests also hide the mode and
 * expect the same requests to have no effect from then on.
 */
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "behaviortreegraphmodel.h"
#include "editor/widgets/node_models_popup.h"
#include "editor_mode_fixture.h"
#include "file_fixture.h"
#include "test_support.h"
#include "utils/modal_dialog.h"
#include "widgets/graphics_widget.h"

namespace
{
using NodeId = BtGraphics::NodeId;

// Main uses the sub-tree Sub twice, Other once and is never shown.
const QByteArray kSubTrees = R"(<root BRNCR_format="4" main_tree_to_execute="Main">
  <BehaviorTree ID="Main"><Sequence>
    <SubTree ID="Sub" goal="{a}"/><SubTree ID="Sub" goal="{b}"/><AlwaysSuccess/>
  </Sequence></BehaviorTree>
  <BehaviorTree ID="Other"><SubTree ID="Sub" goal="{c}"/></BehaviorTree>
  <BehaviorTree ID="Sub"><AlwaysSuccess/></BehaviorTree>
</root>)";

class EditorConfigTest : public test_support::EditorModeFixture
{
protected:
  void SetUp() override
  {
    EditorModeFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    views->setModeFlags(mode->flags());
    path = test_support::writeFile(dir, "mission.xml", kSubTrees);
    main = TreeID{path, "Main"};
    ASSERT_TRUE(mode->openFile(path));
    // The helpers below dereference canvasOf(main) without a check, so a missing canvas has to
    // fail here; after a fatal failure in SetUp() the test body is not run.
    ASSERT_NE(canvasOf(main), nullptr);
  }
  void TearDown() override
  {
    // An answer can be left over, as the one preset after prepareToHide() in
    // AcceptedConfigurationIsAnnounced is; without this it would still wait when the next test
    // asks for a dialog.
    ClearModalDialogAnswers();
    QSettings().clear();
    EditorModeFixture::TearDown();
  }

  BehaviorTreeInstanceGraphModel* graph() const { return canvasOf(main)->graphModel(); }
  // The canvas nodes of a model, in the order of their port values.
  std::vector<NodeId> canvasNodes(const std::string& model) const
  {
    std::vector<NodeId> ids;
    for (const NodeId id : graph()->allNodeIds())
    {
      if (graph()->getNodeInfo(id)->instance->model->name == model)
      {
        ids.push_back(id);
      }
    }
    // Port values compare as lists of strings, so the Sub node with {a} comes before the one with
    // {b}, and tests can rely on subs[0] and subs[1].
    std::ranges::sort(ids, {}, [this](NodeId id) { return graph()->getNodeInfo(id)->instance->port_values; });
    return ids;
  }
  // Presets an answer that lets `fill` edit the dialog and then accepts it, and only then emits
  // the request. The dialog is answered during the emit, so the graph already holds the result
  // when this returns.
  void configure(NodeId id, std::function<void(QDialog&)> fill)
  {
    PresetModalDialogAnswer([fill = std::move(fill)](QDialog& dialog) {
      fill(dialog);
      return int(QDialog::Accepted);
    });
    const auto instance = graph()->getNodeInfo(id)->instance;
    emit views->nodeConfigRequested(main, id, instance, BtGraphics::ClickedArea::kPortRemaps, -1);
  }
  // Searches below each top-level window, not the window itself, so the popup is found only while
  // it has a parent. Returns null if no window holds one.
  NodeModelsPopup* popup() const
  {
    for (QWidget* window : QApplication::topLevelWidgets())
    {
      if (auto* found = window->findChild<NodeModelsPopup*>("modelsPopup"))
      {
        return found;
      }
    }
    return nullptr;
  }

  QTemporaryDir dir;
  QString path;
  TreeID main;
};

TEST_F(EditorConfigTest, AcceptedConfigurationIsAnnounced)
{
  const NodeId node = canvasNodes("AlwaysSuccess").front();
  QSignalSpy updated(views.get(), &ViewController::nodeInstanceUpdated);
  // Cancelled: nothing is announced.
  emit views->nodeConfigRequested(main, node, graph()->getNodeInfo(node)->instance, BtGraphics::ClickedArea::kDescription, -1);
  EXPECT_TRUE(updated.isEmpty());

  configure(node, [](QDialog& dialog) { dialog.findChild<QLineEdit*>("lineEditInstanceName")->setText("finish"); });
  ASSERT_EQ(updated.size(), 1);
  EXPECT_EQ(updated.first().at(1).value<NodeId>(), node);
  EXPECT_EQ(graph()->getNodeInfo(node)->instance->instance_name, "finish");

  // Hidden, the editor opens nothing.
  mode->prepareToHide();
  // The preset answer would set this flag if a dialog came up, so a flag that stays false shows
  // that none was opened.
  bool opened = false;
  PresetModalDialogAnswer([&opened](QDialog&) {
    opened = true;
    return int(QDialog::Accepted);
  });
  // An instance built here does not depend on what hiding the mode does to the canvas and its
  // graph.
  const auto stray = std::make_shared<vantu::NodeInstance>(test_support::makeModel("X", BT::NodeType::ACTION));
  emit views->nodeConfigRequested(main, node, stray, BtGraphics::ClickedArea::kDescription, -1);
  EXPECT_FALSE(opened);
  EXPECT_EQ(updated.size(), 1);
}

TEST_F(EditorConfigTest, SubTreeInstancesFollowAPortChange)
{
  const std::vector<NodeId> subs = canvasNodes("Sub");
  ASSERT_EQ(subs.size(), 2u);
  // Sub starts with the single port goal in row 0, so the added port lands in row 1, with its name
  // in column 0 and its value in column 1.
  configure(subs.front(), [](QDialog& dialog) {
    dialog.findChild<QPushButton*>("buttonAdd")->click();
    auto* table = dialog.findChild<QTableWidget*>("tablePorts");
    table->item(1, 0)->setText("mode");
    table->item(1, 1)->setText("{m}");
  });

  using Values = std::vector<std::string>;
  // Values stay with their ports; the new port is empty where it was not set.
  const auto portsOf = [](const vantu::NodeInstance& node) {
    std::vector<std::string> names;
    for (const auto& port : node.model->ports)
    {
      names.push_back(port.name);
    }
    return names;
  };
  EXPECT_EQ(graph()->getNodeInfo(subs[0])->instance->port_values, (Values{"{a}", "{m}"}));
  EXPECT_EQ(graph()->getNodeInfo(subs[1])->instance->port_values, (Values{"{b}", ""}));
  EXPECT_EQ(portsOf(*graph()->getNodeInfo(subs[1])->instance), (Values{"goal", "mode"}));
  // An instance that missed the change would hold one value for two ports, so the counts are
  // compared for every node of every tree the controller has.
  for (const auto& [id, tree] : controller.trees())
  {
    for (const auto& node : tree->nodes)
    {
      SCOPED_TRACE(id.treeName.toStdString() + "/" + node->model->name);
      EXPECT_EQ(node->port_values.size(), node->model->ports.size());
    }
  }
  // Other has no canvas, so the change has to reach its stored tree directly. Its only node is the
  // call of Sub, hence front().
  const auto other = controller.findTree({path, "Other"}, true);
  EXPECT_EQ(other->nodes.front()->port_values, (Values{"{c}", ""}));
  EXPECT_EQ(portsOf(*other->nodes.front()), (Values{"goal", "mode"}));

  const auto xml = mode->saveTreeFileToXML(path);
  ASSERT_TRUE(xml.has_value());
  // Runs of white space become one blank, so the line breaks and indentation of the written XML do
  // not affect the text matches below.
  const QString written = QString::fromUtf8(*xml).simplified();
  for (const char* node : {R"(goal="{a}" mode="{m}"/>)", R"(goal="{b}" mode=""/>)", R"(goal="{c}" mode=""/>)"})
  {
    EXPECT_TRUE(written.contains(node)) << node << "\n" << xml->constData();
  }
}

TEST_F(EditorConfigTest, PopupInsertsTheChosenModelWhileTheEditorIsShown)
{
  NodeModelsPopup* picker = popup();
  ASSERT_NE(picker, nullptr);
  const std::size_t nodes = graph()->allNodeIds().size();
  const NodeId sequence = canvasNodes("Sequence").front();
  const QPoint at = canvasOf(main)->mapToGlobal(QPoint(60, 60));
  emit views->insertNodePopupRequested(main, at, sequence);
  ASSERT_TRUE(picker->menu()->isVisible());
  auto* filter = picker->findChild<QLineEdit*>("leFilter");
  QTest::keyClicks(filter, "AlwaysFailure");
  QTest::keyClick(filter, Qt::Key_Return);
  // focusWidget() is read after the first Return, so this second one reaches whichever widget
  // holds the focus by then.
  QTest::keyClick(picker->focusWidget(), Qt::Key_Return);

  EXPECT_FALSE(picker->menu()->isVisible());
  ASSERT_EQ(graph()->allNodeIds().size(), nodes + 1);
  const std::vector<NodeId> added = canvasNodes("AlwaysFailure");
  ASSERT_EQ(added.size(), 1u);
  // The request named the Sequence node, so the new node must hang below it; the node count alone
  // would also accept an unconnected one.
  EXPECT_TRUE(graph()->connectionExists({sequence, added.front()}));

  // Hidden, the editor leaves the requests alone.
  mode->prepareToHide();
  emit views->insertNodePopupRequested(main, at, BtGraphics::InvalidNodeId);
  EXPECT_FALSE(picker->menu()->isVisible());
}

TEST_F(EditorConfigTest, PopupMenuAndActionGoWithTheMode)
{
  // A QPointer turns null when its object is destroyed, so the checks at the end never touch freed
  // memory.
  QPointer<NodeModelsPopup> picker = popup();
  ASSERT_FALSE(picker.isNull());
  QPointer<QMenu> menu = picker->menu();
  QPointer<QAction> action = menu->actions().first();
  panel.reset();
  mode.reset();
  EXPECT_TRUE(picker.isNull());
  EXPECT_TRUE(menu.isNull());
  EXPECT_TRUE(action.isNull());
}
}  // namespace
