/*
 * Drives the controller's model library and compares three results with each other: what the
 * library holds, which model the nodes of a stored tree point at, and which signals were sent. The
 * fixture turns the model signals into strings in one list, so order across different signals can
 * be checked with a single comparison. Tests about a name clash start from a user model that a
 * stored tree uses. They set the fake dialog's answers before loading, and the desktop flag
 * decides whether that fake is asked at all.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "data_controller_fixture.h"
#include "test_support.h"

using test_support::ControllerTest;
using test_support::FakeModelDialogs;
using test_support::LogCapture;
using test_support::makeModel;
using test_support::makeTree;

namespace
{
// The models go in as raw XML, so callers pass complete, well-formed elements.
std::string section(const std::string& models)
{
  return "<root BRNCR_format=\"4\"><TreeNodesModel>" + models + "</TreeNodesModel></root>";
}

class ModelLibraryTest : public ControllerTest
{
protected:
  void SetUp() override
  {
    // The signals are connected after the base set-up, so nothing sent during it lands in the
    // list.
    ControllerTest::SetUp();
    QObject::connect(&controller, &DataController::modelAdded, [this](const QString& name) { events << "added " + name; });
    QObject::connect(&controller, &DataController::modelUpdated,
                     [this](const QString& name, const QString& type) { events << "updated " + name + " " + type; });
    QObject::connect(&controller, &DataController::modelRemoved,
                     [this](const QString& name, const QString& type) { events << "removed " + name + " " + type; });
  }

  // A user model "Goto" (an action with the port "goal") used by a tree of /p/a.xml.
  vantu::TreeInstance::Ptr userModelInUse()
  {
    // The name is new to the library, so the load needs no force and no comparison.
    EXPECT_TRUE(loadModels(section("<Action ID=\"Goto\"><input_port name=\"goal\"/></Action>"), false));
    auto tree = makeTree("Main", {*controller.findModel("Sequence"), *controller.findModel("Goto")});
    // Port values run parallel to the model's ports: node 0 is the Sequence, node 1 the "Goto",
    // and "kitchen" is the value of its port "goal".
    tree->nodes[1]->port_values = {"kitchen"};
    controller.insertTree({"/p/a.xml", "Main"}, tree);
    // Drops the "added Goto" of the load above, so a test sees only the events it causes itself.
    events.clear();
    return tree;
  }

  QStringList events;
};

TEST_F(ModelLibraryTest, BuiltInNamesAreKeptUnlessForced)
{
  // Keeps the pointer to the current model; the comparisons below are by identity, not by content.
  const auto sequence = *controller.findModel("Sequence");
  auto tree = makeTree("Main", {sequence});
  controller.insertTree({"/p/a.xml", "Main"}, tree);

  // An identical repeat changes nothing and says nothing.
  EXPECT_TRUE(loadModels(section("<Control ID=\"Sequence\"/>"), false));
  EXPECT_TRUE(events.isEmpty());
  EXPECT_TRUE(controller.warnings.empty());

  const std::string different = section("<Control ID=\"Sequence\"><input_port name=\"extra\"/></Control>");
  // Refusing a built-in name is a warning and not a failure, so the load still returns true.
  EXPECT_TRUE(loadModels(different, false));
  ASSERT_EQ(controller.warningTitles(), QStringList{"Error loading  model"});
  EXPECT_EQ(controller.warnings[0].text, "The model 'Sequence' is builtin model and can not be overridden.");
  EXPECT_EQ(*controller.findModel("Sequence"), sequence);
  EXPECT_TRUE(events.isEmpty());

  // The executor's tree (force) replaces it; the new model inherits the built-in mark.
  EXPECT_TRUE(loadModels(different, true));
  const auto replaced = *controller.findModel("Sequence");
  EXPECT_NE(replaced, sequence);
  EXPECT_TRUE(replaced->hasOption(vantu::NodeModel::Builtin));
  // The mark moves with the name: after the swap the replacement carries it and the old object
  // does not.
  EXPECT_FALSE(sequence->hasOption(vantu::NodeModel::Builtin));
  EXPECT_EQ(tree->nodes[0]->model, replaced);
  // Rebinding fits the node's values to the new model: Sequence had no port, "extra" adds one, so
  // there is one value.
  EXPECT_EQ(tree->nodes[0]->port_values.size(), 1u);
  EXPECT_EQ(events, QStringList{"updated Sequence Control"});
  // A replaced built-in still does not count as a loaded model, although it came from a section.
  EXPECT_TRUE(controller.loadedModels().isEmpty());
}

TEST_F(ModelLibraryTest, FirstOfTwoNewModelsOfANameWinsAndBadElementsAreSkipped)
{
  EXPECT_TRUE(loadModels(section("<Action ID=\"Dup\"><input_port name=\"first\"/></Action>"
                                 "<Weird ID=\"Bad\"/>"
                                 "<Action ID=\"Dup\"><input_port name=\"second\"/></Action>"
                                 "<Condition ID=\"Check\"/>"),
                         false));
  EXPECT_EQ((*controller.findModel("Dup"))->ports.at(0).name, "first");
  EXPECT_EQ(controller.modelType("Check"), BT::NodeType::CONDITION);
  EXPECT_EQ(controller.warningTitles(), QStringList{"Error parsing file"});
  EXPECT_EQ(controller.warnings[0].text, "NodeType not recognized: Weird");
  // "Dup" stands first in the section but is announced second: additions come in name order here,
  // not in document order.
  EXPECT_EQ(events, (QStringList{"added Check", "added Dup"}));
}

TEST_F(ModelLibraryTest, CancelledComparisonAppliesNothingOfTheSection)
{
  userModelInUse();
  auto dialogs = std::make_shared<FakeModelDialogs>();
  // An empty answer stands for closing the comparison without a choice.
  dialogs->compareAnswers = {std::nullopt};
  controller.setModelDialogs(dialogs);
  controller.desktop = true;

  // Both new models stand before the clash, so a loader that stored models while reading would
  // leave them behind after the cancel.
  EXPECT_FALSE(loadModels(section("<Action ID=\"NewOne\"/><Action ID=\"NewTwo\"/>"
                                  "<Action ID=\"Goto\"><input_port name=\"target\"/></Action>"),
                          false));
  EXPECT_FALSE(controller.findModel("NewOne").has_value());
  EXPECT_FALSE(controller.findModel("NewTwo").has_value());
  EXPECT_EQ((*controller.findModel("Goto"))->ports.at(0).name, "goal");
  EXPECT_TRUE(events.isEmpty());
  ASSERT_EQ(dialogs->compared.size(), 1u);
  EXPECT_EQ(dialogs->compared[0], (std::pair<std::string, std::string>{"Goto", "Goto"}));
  // The dialog is told which trees use the model, as file name without folder, then tree name:
  // /p/a.xml and "Main" give "a.xml/Main".
  EXPECT_EQ(dialogs->compareWarnings, QStringList{"a.xml/Main"});
}

TEST_F(ModelLibraryTest, ComparisonKeepsOrReplacesTheUserModel)
{
  auto tree = userModelInUse();
  const auto original = *controller.findModel("Goto");
  auto dialogs = std::make_shared<FakeModelDialogs>();
  controller.setModelDialogs(dialogs);
  controller.desktop = true;
  // The new "Goto" differs in type and has a second port with a default, so both the type change
  // and the filling of port values can be seen.
  const std::string changed =
    section("<Condition ID=\"Goto\"><input_port name=\"goal\"/><input_port name=\"speed\" default=\"1\"/></Condition>"
            "<Action ID=\"Later\"/>");

  // True keeps the current model, false takes the new one.
  dialogs->compareAnswers = {true};
  // Keeping the old model is not a cancel: the rest of the section is still applied, so "Later" is
  // added.
  EXPECT_TRUE(loadModels(changed, false));
  EXPECT_EQ(*controller.findModel("Goto"), original);
  EXPECT_EQ(events, QStringList{"added Later"});

  // Using the new model rebinds the nodes before anyone hears of it; the signal names the
  // type of the model that went.
  events.clear();
  dialogs->compareAnswers = {false};
  bool reboundFirst = false;
  QObject::connect(&controller, &DataController::modelUpdated, [&](const QString&, const QString&) {
    // Evaluated while the signal is being sent; a check after the load could not tell which came
    // first.
    reboundFirst = tree->nodes[1]->model == *controller.findModel("Goto");
  });
  EXPECT_TRUE(loadModels(changed, false));
  EXPECT_TRUE(reboundFirst);
  EXPECT_EQ(controller.modelType("Goto"), BT::NodeType::CONDITION);
  // The value of "goal" survives the change, and the new port "speed" gets its default "1".
  EXPECT_EQ(tree->nodes[1]->port_values, (std::vector<std::string>{"kitchen", "1"}));
  // "Later" is already in the library from the first load, so it causes no second event.
  EXPECT_EQ(events, QStringList{"updated Goto Action"});
}

TEST_F(ModelLibraryTest, UpdatesComeBeforeAdditions)
{
  userModelInUse();
  // "Aaa" comes before "Goto" both in the section and by name, yet the update is announced first.
  EXPECT_TRUE(loadModels(section("<Action ID=\"Aaa\"/><Action ID=\"Goto\"/><Action ID=\"Zzz\"/>"), true));
  EXPECT_EQ(events, (QStringList{"updated Goto Action", "added Aaa", "added Zzz"}));
}

TEST_F(ModelLibraryTest, WithoutAUserAClashKeepsTheCurrentModel)
{
  userModelInUse();
  const auto original = *controller.findModel("Goto");
  auto dialogs = std::make_shared<FakeModelDialogs>();
  controller.setModelDialogs(dialogs);
  const std::string changed = section("<Action ID=\"Goto\"/><Action ID=\"Other\"/>");

  LogCapture log;
  // Only the clashing model is left out; the load succeeds and "Other" is added.
  EXPECT_TRUE(loadModels(changed, false));  // headless: no dialog
  EXPECT_EQ(*controller.findModel("Goto"), original);
  EXPECT_TRUE(dialogs->compared.empty());
  EXPECT_TRUE(log.contains("[headless]"));
  EXPECT_EQ(events, QStringList{"added Other"});

  // On a desktop without dialogs the comparison counts as cancelled.
  controller.setModelDialogs(nullptr);
  controller.desktop = true;
  events.clear();
  // Unlike the headless case, a cancel drops the whole section, so "Third" is not added either.
  EXPECT_FALSE(loadModels(section("<Action ID=\"Goto\"/><Action ID=\"Third\"/>"), false));
  EXPECT_FALSE(controller.findModel("Third").has_value());
  EXPECT_TRUE(events.isEmpty());
}

TEST_F(ModelLibraryTest, ModelNeededAddsACopyAndAlwaysAnnounces)
{
  const auto sequence = *controller.findModel("Sequence");
  // Same name but another type: the library keeps its own model, yet the signal is sent all the
  // same.
  auto other = makeModel("Sequence", BT::NodeType::ACTION);
  controller.onNodeModelNeeded(*other);
  EXPECT_EQ(*controller.findModel("Sequence"), sequence);

  auto fresh = makeModel("Fresh", BT::NodeType::ACTION, {"x"});
  fresh->icon_name = "icon.svg";
  controller.onNodeModelNeeded(*fresh);
  const auto added = *controller.findModel("Fresh");
  // The library holds an object of its own that equals the one passed in.
  EXPECT_NE(added, fresh);
  EXPECT_TRUE(added->isSame(*fresh));
  EXPECT_EQ(events, (QStringList{"added Sequence", "added Fresh"}));
}

TEST_F(ModelLibraryTest, RemovingModels)
{
  ASSERT_TRUE(controller.addModel(makeModel("Mine", BT::NodeType::CONDITION)));
  // The name alone decides, so another type does not make the second model acceptable.
  EXPECT_FALSE(controller.addModel(makeModel("Mine", BT::NodeType::ACTION)));
  EXPECT_TRUE(events.isEmpty());  // adding says nothing

  QString type;
  // Removing a single model refuses built-in ones, while the list version below takes them out.
  EXPECT_FALSE(controller.removeModel("Sequence", type));
  EXPECT_TRUE(controller.findModel("Sequence").has_value());
  EXPECT_TRUE(controller.removeModel("Mine", type));
  EXPECT_EQ(type, "Condition");
  EXPECT_TRUE(events.isEmpty());

  // A name that is not in the library is passed over without an event.
  controller.removeModels({"Sequence", "Nothing", "SubTree"});
  EXPECT_EQ(events, (QStringList{"removed Sequence Control", "removed SubTree SubTree"}));

  controller.addModel(makeModel("Mine", BT::NodeType::ACTION));
  events.clear();
  // Only the user model is announced as removed.
  controller.clearModels(false);
  EXPECT_EQ(events, QStringList{"removed Mine Action"});
  EXPECT_TRUE(controller.warnings.empty());
}
}  // namespace
