/*
 * Checks how requests from the editor's model palette change the model library, the stored trees
 * that use a model, and the palette's own rows. A loaded mission file supplies two trees that
 * share one editable model, so an edit has to reach both. Apart from the first test, which drives
 * the controller directly, the tests emit the palette's signals. Dialogs open while such a signal
 * is being handled, so their answers are queued before the emit and used up in queue order.
 * Afterwards the library, the trees, the rows or the captured log are compared with what was there
 * before.
 */
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include "behaviortreegraphmodel.h"
#include "editor/widgets/node_model_editor_dialog.h"
#include "editor/widgets/node_models_widget.h"
#include "editor_mode_fixture.h"
#include "file_fixture.h"
#include "palette_fixture.h"
#include "test_support.h"
#include "utils/modal_dialog.h"
#include "widgets/graphics_widget.h"

namespace
{
using test_support::LogCapture;

// The two MoveTo nodes carry different values ("{home}" and "3" in A, "{dock}" and "1" in B), so a
// value found later tells which tree it came from. The declared port order, goal then speed,
// matters because later checks compare port values by position.
const QByteArray kMission = R"(<root BRNCR_format="4" main_tree_to_execute="A">
  <BehaviorTree ID="A"><Sequence><MoveTo goal="{home}" speed="3"/></Sequence></BehaviorTree>
  <BehaviorTree ID="B"><MoveTo goal="{dock}" speed="1"/></BehaviorTree>
  <TreeNodesModel>
    <Action ID="MoveTo" editable="true"><input_port name="goal"/><input_port name="speed"/></Action>
  </TreeNodesModel>
</root>)";

// A dialog answer that lets `fill` change the model editor's fields, then accepts.
ModalDialogAnswer editorAnswer(std::function<void(NodeModelEditorDialog&)> fill)
{
  // The cast is unchecked, so this answer must be the one the model editor consumes; queued out of
  // turn it would treat another dialog as an editor. The callback is moved into the closure
  // because the answer is run after this function has returned.
  return [fill = std::move(fill)](QDialog& dialog) {
    fill(static_cast<NodeModelEditorDialog&>(dialog));
    return int(QDialog::Accepted);
  };
}

// Confirms the dialog whose turn it is without touching its fields. It suits dialogs of any type,
// since nothing is cast.
ModalDialogAnswer accept()
{
  return [](QDialog&) { return int(QDialog::Accepted); };
}

class EditorModelsTest : public test_support::EditorModeFixture
{
protected:
  void SetUp() override
  {
    // The base fixture goes first: mode and views, used below, are inherited from it.
    EditorModeFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    // As the main window hands them over when the editor is shown.
    views->setModeFlags(mode->flags());
    path = test_support::writeFile(dir, "mission.xml", kMission);
    ASSERT_TRUE(mode->openFile(path));
    palette = inPanel<NodeModelsWidget>("modelsWidget");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use palette
    // without checking it again.
    ASSERT_NE(palette, nullptr);
  }
  void TearDown() override
  {
    // The queue of answers does not belong to this object, so one left over here could answer a
    // dialog of the next test.
    ClearModalDialogAnswers();
    QSettings().clear();
    EditorModeFixture::TearDown();
  }

  QTreeView& paletteView() const { return *palette->findChild<QTreeView*>("treeView"); }
  QStringList paletteRows(const QString& category) const
  {
    return test_support::rowTexts(*paletteView().model(), test_support::viewRow(paletteView(), category));
  }
  // Looks in the tree held by the controller, not in the canvas, and returns the first node whose
  // model has the given name. The result is null if no node matches, while the tree itself has to
  // exist because the lookup is dereferenced at once.
  vantu::NodeInstance::Ptr storedNode(const QString& tree, const std::string& model) const
  {
    for (const auto& node : controller.findTree({path, tree}, true)->nodes)
    {
      if (node->model->name == model)
      {
        return node;
      }
    }
    return nullptr;
  }
  // A missing model becomes a null pointer. Tests also compare the returned pointers to see
  // whether the library still holds the same object or a replacement.
  vantu::NodeModel::Ptr libraryModel(const QString& name) const
  {
    const auto found = controller.findModel(name);
    return found ? *found : nullptr;
  }

  QTemporaryDir dir;
  QString path;
  NodeModelsWidget* palette = nullptr;
};

TEST_F(EditorModelsTest, PaletteFollowsTheLibrary)
{
  EXPECT_TRUE(paletteRows("Control").contains("Sequence"));
  EXPECT_EQ(paletteRows("Action").count("MoveTo"), 1);
  // Every tree is a sub-tree model, beside the built-in one.
  EXPECT_EQ(paletteRows("SubTree"), (QStringList{"A", "B", "SubTree"}));

  // The change goes straight to the controller, with no palette signal involved, so the row can
  // only appear if the palette follows the library.
  controller.onNodeModelNeeded(*test_support::makeModel("Guard", BT::NodeType::DECORATOR));
  EXPECT_TRUE(paletteRows("Decorator").contains("Guard"));
  controller.removeModels({"Guard"});
  EXPECT_FALSE(paletteRows("Decorator").contains("Guard"));

  // A model replaced by one of another type moves.
  tinyxml2::XMLDocument doc;
  doc.Parse(R"(<TreeNodesModel><Condition ID="MoveTo"/></TreeNodesModel>)");
  ASSERT_TRUE(controller.loadModelFromXML(doc.RootElement(), false, true));
  // Both categories are checked, because adding the new row without dropping the old one would
  // list MoveTo under two types.
  EXPECT_FALSE(paletteRows("Action").contains("MoveTo"));
  EXPECT_TRUE(paletteRows("Condition").contains("MoveTo"));
}

TEST_F(EditorModelsTest, CreatingAndCloningAddModels)
{
  // Two answers serve three requests: the first names the new decorator, the second accepts the
  // clone as proposed, and the last request finds the queue empty.
  PresetModalDialogAnswer(editorAnswer([](NodeModelEditorDialog& dialog) {
    dialog.findChild<QLineEdit*>("lineeditName")->setText("Guard");
  }));
  emit palette->createCustomModelRequested("Decorator");
  PresetModalDialogAnswer(accept());
  emit palette->cloneModelRequested("MoveTo");
  // Cancelled: nothing is added.
  emit palette->createCustomModelRequested("Action");

  ASSERT_NE(libraryModel("Guard"), nullptr);
  EXPECT_EQ(libraryModel("Guard")->type, BT::NodeType::DECORATOR);
  EXPECT_TRUE(paletteRows("Decorator").contains("Guard"));
  // The clone dialog was accepted unchanged, so the name with "_copy" is the one the editor
  // proposed. The two ports, goal and speed, come from the copied model.
  ASSERT_NE(libraryModel("MoveTo_copy"), nullptr);
  EXPECT_EQ(libraryModel("MoveTo_copy")->ports.size(), 2u);
  EXPECT_TRUE(paletteRows("Action").contains("MoveTo_copy"));
}

TEST_F(EditorModelsTest, EditingPortsKeepsValuesByName)
{
  // Holding the old model keeps its address from being reused, so the later pointer comparison
  // can't mistake a new object for the old one.
  const vantu::NodeModel::Ptr before = libraryModel("MoveTo");
  // "goal" goes, "accel" comes: "speed" moves up and keeps its values.
  PresetModalDialogAnswer(editorAnswer([](NodeModelEditorDialog& dialog) {
    auto* table = dialog.findChild<QTableWidget*>("tablePorts");
    // The selection decides what the remove button takes. The rows go from goal, speed to speed
    // alone, and the added port lands in row 1, where it is named.
    table->selectRow(0);
    dialog.findChild<QPushButton*>("buttonRemove")->click();
    dialog.findChild<QPushButton*>("buttonAdd")->click();
    table->item(1, 0)->setText("accel");
  }));
  PresetModalDialogAnswer(accept());  // the comparison of the used model
  emit palette->editModelRequested("MoveTo");

  const vantu::NodeModel::Ptr after = libraryModel("MoveTo");
  // An edit puts a new model object in the library instead of changing the old one in place.
  ASSERT_NE(after, before);
  ASSERT_EQ(after->ports.size(), 2u);
  EXPECT_EQ(after->ports[0].name, "speed");
  // A's node held "{home}" and "3" for goal and speed. Matched by name, speed takes its "3" along
  // to position 0 and the new accel starts empty; matched by position, speed would have ended up
  // with "{home}".
  EXPECT_EQ(storedNode("A", "MoveTo")->port_values, (std::vector<std::string>{"3", ""}));
  EXPECT_EQ(storedNode("B", "MoveTo")->port_values, (std::vector<std::string>{"1", ""}));
  // The canvas of A shows the new ports.
  const BehaviorTreeInstanceGraphModel* graph = canvasOf({path, "A"})->graphModel();
  // Starting from false makes the test fail as well when the canvas has no MoveTo node at all.
  bool drawn = false;
  for (const auto id : graph->allNodeIds())
  {
    const auto& instance = graph->getNodeInfo(id)->instance;
    if (instance->model->name == "MoveTo")
    {
      drawn = instance->model->ports.size() == 2 && instance->port_values == std::vector<std::string>{"3", ""};
    }
  }
  EXPECT_TRUE(drawn);
  // A count of one rules out both a lost row and a second row left by the replaced model.
  EXPECT_EQ(paletteRows("Action").count("MoveTo"), 1);
}

TEST_F(EditorModelsTest, RenameAndTypeChangeReplaceTheRow)
{
  PresetModalDialogAnswer(editorAnswer([](NodeModelEditorDialog& dialog) {
    dialog.findChild<QLineEdit*>("lineeditName")->setText("Walk");
  }));
  // MoveTo is in use, so the comparison dialog follows the editor and needs an answer of its own.
  PresetModalDialogAnswer(accept());
  emit palette->editModelRequested("MoveTo");
  EXPECT_EQ(libraryModel("MoveTo"), nullptr);
  ASSERT_NE(libraryModel("Walk"), nullptr);
  EXPECT_FALSE(paletteRows("Action").contains("MoveTo"));
  // The selection goes with the model: the row under the new name is the current one.
  EXPECT_EQ(paletteView().currentIndex().data().toString(), "Walk");
  // A rename leaves the ports alone, so both values stay where they were.
  EXPECT_EQ(storedNode("B", "Walk")->port_values, (std::vector<std::string>{"{dock}", "1"}));

  PresetModalDialogAnswer(editorAnswer([](NodeModelEditorDialog& dialog) {
    dialog.findChild<QComboBox*>("comboType")->setCurrentIndex(1);
  }));
  PresetModalDialogAnswer(accept());
  emit palette->editModelRequested("Walk");
  EXPECT_EQ(libraryModel("Walk")->type, BT::NodeType::CONDITION);
  EXPECT_FALSE(paletteRows("Action").contains("Walk"));
  EXPECT_TRUE(paletteRows("Condition").contains("Walk"));
  // Pointer equality shows that the node uses the library's own new object, not an equal copy or
  // the model it had before.
  EXPECT_EQ(storedNode("A", "Walk")->model, libraryModel("Walk"));
}

TEST_F(EditorModelsTest, ChangesThatCannotReachTheLibraryAreRefused)
{
  // A built-in model that may be edited, used by a tree of its own.
  auto tuned = test_support::makeModel("Tuned", BT::NodeType::ACTION, {"gain"});
  tuned->setOption(vantu::NodeModel::Builtin, true);
  tuned->setOption(vantu::NodeModel::Editable, true);
  // The model enters the library before tree C uses it. C gives Tuned a user, which the check for
  // a non-empty user list below requires.
  ASSERT_TRUE(mode->addNodeModel(tuned));
  mode->addTree({path, "C"}, test_support::makeTree("C", {libraryModel("Sequence"), tuned}));

  struct Case
  {
    const char* what;
    QString model;
    std::function<void(NodeModelEditorDialog&)> fill;
  };
  const std::vector<Case> cases{
    {"a built-in model changes its type", "Tuned",
     [](NodeModelEditorDialog& dialog) { dialog.findChild<QComboBox*>("comboType")->setCurrentIndex(1); }},
    {"a model takes the name of another", "MoveTo",
     [](NodeModelEditorDialog& dialog) { dialog.findChild<QLineEdit*>("lineeditName")->setText("Sleep"); }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The model and its users are recorded before the request, so the loop further down can show
    // that no node was switched to another model.
    const vantu::NodeModel::Ptr before = libraryModel(c.model);
    const auto users = controller.getNodesUsingModel(c.model);
    ASSERT_FALSE(users.empty());
    // A new capture for each case keeps the first refusal's message from satisfying the check of
    // the second.
    const LogCapture log;
    // Refused before the comparison would be asked.
    PresetModalDialogAnswer(editorAnswer(c.fill));
    emit palette->editModelRequested(c.model);
    EXPECT_TRUE(log.contains("Can't modify Model"));
    EXPECT_EQ(libraryModel(c.model), before);
    for (const auto& [id, nodes] : users)
    {
      for (const auto& node : nodes)
      {
        EXPECT_EQ(node->model, before);
      }
    }
    EXPECT_TRUE(paletteRows(QString::fromUtf8(BT::toStr(before->type))).contains(c.model));
  }
  // Sleep is the name the second case tried to take, so its owner must have survived too.
  EXPECT_EQ(libraryModel("Sleep")->type, BT::NodeType::ACTION);
}

TEST_F(EditorModelsTest, ModelsOfInvalidTabsAreNotEdited)
{
  BehaviorTreeInstanceGraphModel* graph = canvasOf({path, "A"})->graphModel();
  graph->addNode(QString("MoveTo"));  // unconnected: the tree is invalid
  // Confirms the precondition, as the refusal below depends on the tab really being invalid.
  ASSERT_FALSE(graph->isTreeStateValid());
  const vantu::NodeModel::Ptr before = libraryModel("MoveTo");
  const LogCapture log;
  PresetModalDialogAnswer(editorAnswer([](NodeModelEditorDialog& dialog) {
    dialog.findChild<QLineEdit*>("lineeditName")->setText("Walk");
  }));
  emit palette->editModelRequested("MoveTo");
  EXPECT_TRUE(log.contains("The following tabs are in an invalid state"));
  EXPECT_EQ(libraryModel("MoveTo"), before);
  // The dialog never ran: the answer is still waiting.
  ClearModalDialogAnswers();

  // Looking at the model is no change: it is shown all the same.
  bool viewed = false;
  // Writing to the local by reference works because the dialog runs within the emit below.
  // Rejecting it stands for closing the view without a decision.
  PresetModalDialogAnswer([&viewed](QDialog& dialog) {
    viewed = static_cast<NodeModelEditorDialog&>(dialog).isReadOnly();
    return int(QDialog::Rejected);
  });
  emit palette->viewModelRequested("MoveTo");
  EXPECT_TRUE(viewed);
  // The single message stems from the refused edit above; viewing must not add a second one.
  EXPECT_EQ(log.lines().filter("Can't modify Model").size(), 1);
  EXPECT_EQ(libraryModel("MoveTo"), before);

  // Viewing a model read-only changes nothing either.
  emit palette->viewModelRequested("Sleep");
  EXPECT_TRUE(log.contains("Node Model (not editable)"));
}

TEST_F(EditorModelsTest, UsedModelsStayAndTheirTreesAreListed)
{
  const LogCapture log;
  emit palette->removeModelRequested("MoveTo");
  EXPECT_NE(libraryModel("MoveTo"), nullptr);
  EXPECT_TRUE(log.contains("Can't delete the model"));
  // The doubled backslashes stand for a literal backslash and n, so the captured log holds line
  // breaks in escaped form. Trees are listed as file name and tree name, here for both users.
  EXPECT_TRUE(log.contains("because it is still used by following trees:\\n\\nmission.xml/A\\nmission.xml/B\\n"));

  // No tree uses Spare and it is not built in, so this removal goes through where the one above
  // was refused.
  ASSERT_TRUE(mode->addNodeModel(test_support::makeModel("Spare", BT::NodeType::ACTION)));
  EXPECT_TRUE(paletteRows("Action").contains("Spare"));
  emit palette->removeModelRequested("Spare");
  EXPECT_EQ(libraryModel("Spare"), nullptr);
  EXPECT_FALSE(paletteRows("Action").contains("Spare"));
  // Built-in models never go.
  emit palette->removeModelRequested("Sleep");
  EXPECT_NE(libraryModel("Sleep"), nullptr);
}

TEST_F(EditorModelsTest, OnlyUnusedSubTreeModelsAreOrphans)
{
  // Neither sub-tree model has a tree of its own. Only Referenced gets a user, through tree C
  // below, which is the difference the clean-up has to notice.
  mode->addSubTreeNodeModel("Ghost", nullptr);
  mode->addSubTreeNodeModel("Referenced", nullptr);
  auto tree = test_support::makeTree("C", {libraryModel("Sequence"), vantu::createSubTreeModel("Referenced", nullptr)});
  mode->addTree({path, "C"}, tree);
  // Comparing whole lists also fixes the order of the rows, and shows that adding tree C gave it a
  // sub-tree model as well.
  EXPECT_EQ(paletteRows("SubTree"), (QStringList{"A", "B", "C", "Ghost", "Referenced", "SubTree"}));
  emit palette->removeSubtreeOrphansRequested();
  // A, B and C stay although no node refers to them, since trees of those names exist.
  EXPECT_EQ(paletteRows("SubTree"), (QStringList{"A", "B", "C", "Referenced", "SubTree"}));
  EXPECT_EQ(libraryModel("Ghost"), nullptr);
}
}  // namespace
