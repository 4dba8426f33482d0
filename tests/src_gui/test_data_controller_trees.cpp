/*
 * Covers a tree's way through the controller: XML is read into a map of trees, trees are stored
 * under file and name, and stored trees are searched. Reading fills only the caller's map, though
 * models imported on the way do enter the library. The reading tests use a fake for the import
 * wizard, whose answers must be set before the read, and the desktop flag decides whether it is
 * asked. The query tests store a fixed set of trees with explicit uids, so results can be compared
 * as plain lists of uids.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "data_controller_fixture.h"
#include "test_support.h"

using test_support::ControllerTest;
using test_support::FakeModelDialogs;
using test_support::makeModel;
using test_support::makeTree;

namespace
{
// The body is inserted as raw XML, so it can hold several trees or a model section.
std::string document(const std::string& body)
{
  return "<root BRNCR_format=\"4\">" + body + "</root>";
}

// The keys come sorted, so the expected lists are in key order and not in document order.
QStringList keysOf(const DataController::TreeMap& trees)
{
  return trees.keys();
}

// Keeps the order of the result, so the comparisons also check the order in which nodes are found.
std::vector<vantu::UID> uidsOf(const DataController::NodeList& nodes)
{
  std::vector<vantu::UID> uids;
  for (const auto& node : nodes)
  {
    uids.push_back(node->uid);
  }
  return uids;
}

// ---------------------------------------------------------------- reading trees

TEST_F(ControllerTest, TreeKeys)
{
  // A tree's key is its full path if it has one, otherwise its name. When two trees share the path
  // "A/B", the uid of the root node is added to tell them apart: uids 7 and 9 give "A/B::7" and
  // "A/B::9". A path used once stays as it is. A path that already ends in a uid gets no second
  // one, so two trees with "A/B::7" fall on one key.
  struct Case
  {
    const char* label;
    std::string body;
    QStringList keys;
  } cases[] = {
    {"names", "<BehaviorTree ID=\"B\"><AlwaysSuccess/></BehaviorTree><BehaviorTree ID=\"A\"><AlwaysFailure/></BehaviorTree>",
     {"A", "B"}},
    {"no trees", "<TreeNodesModel/>", {}},
    {"same name twice", "<BehaviorTree ID=\"T\"><AlwaysSuccess/></BehaviorTree><BehaviorTree ID=\"T\"><AlwaysFailure/></BehaviorTree>",
     {"T"}},
    {"shared full path", "<BehaviorTree ID=\"B\" _fullpath=\"A/B\"><AlwaysSuccess _uid=\"7\"/></BehaviorTree>"
                         "<BehaviorTree ID=\"B\" _fullpath=\"A/B\"><AlwaysSuccess _uid=\"9\"/></BehaviorTree>",
     {"A/B::7", "A/B::9"}},
    {"single full path", "<BehaviorTree ID=\"B\" _fullpath=\"A/B\"><AlwaysSuccess _uid=\"7\"/></BehaviorTree>", {"A/B"}},
    {"full path with uid", "<BehaviorTree ID=\"B\" _fullpath=\"A/B::7\"><AlwaysSuccess/></BehaviorTree>"
                           "<BehaviorTree ID=\"B\" _fullpath=\"A/B::7\"><AlwaysSuccess/></BehaviorTree>",
     {"A/B::7"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    DataController::TreeMap trees;
    EXPECT_TRUE(readTrees(document(c.body), trees));
    EXPECT_EQ(keysOf(trees), c.keys);
  }

  DataController::TreeMap trees;
  // Reads the case "same name twice" again to see which of the two trees is left under the key;
  // their different root nodes tell them apart.
  ASSERT_TRUE(readTrees(document(cases[2].body), trees));
  EXPECT_EQ(trees["T"]->root()->model->name, "AlwaysFailure");  // the later tree wins
  EXPECT_EQ(trees["T"]->models_library, controller.modelLibrary());
  EXPECT_TRUE(controller.trees().empty());  // nothing is stored
}

TEST_F(ControllerTest, RefusedDocumentsReadNoTree)
{
  // One document is stopped by the structure check, as an Inverter has two children, and the other
  // by the parser, as the port "speed" is not in the model of Sleep.
  struct Case
  {
    const char* label;
    std::string body;
    QString text;
  } cases[] = {
    {"verifier", "<BehaviorTree ID=\"T\"><Inverter><AlwaysSuccess/><AlwaysFailure/></Inverter></BehaviorTree>",
     "A Decorator node must have exactly 1 child"},
    {"parser", "<BehaviorTree ID=\"T\"><Sleep msec=\"1\" speed=\"2\"/></BehaviorTree>",
     "Node 'Sleep' contains port 'speed' in the XML that doesn't match a any of the ports in the model"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    // The controller serves both cases, so warnings of the one before must go first.
    controller.warnings.clear();
    // The entry "kept" is a marker: a refused read must leave the caller's map exactly as it was.
    DataController::TreeMap trees{{"kept", nullptr}};
    // A good tree stands before the bad one, so a reader that filled the map while parsing would
    // be noticed.
    EXPECT_FALSE(readTrees(document("<BehaviorTree ID=\"Good\"><AlwaysSuccess/></BehaviorTree>" + c.body), trees));
    EXPECT_EQ(keysOf(trees), QStringList{"kept"});
    ASSERT_EQ(controller.warningTitles(), QStringList{"Error parsing <BehaviorTree>"});
    EXPECT_TRUE(controller.warnings[0].text.contains(c.text)) << controller.warnings[0].text.toStdString();
  }
}

TEST_F(ControllerTest, MissingModelsAreAskedForOneByOne)
{
  auto dialogs = std::make_shared<FakeModelDialogs>();
  controller.setModelDialogs(dialogs);
  controller.desktop = true;
  QSignalSpy added(&controller, &DataController::modelAdded);
  const std::string xml =
    document("<BehaviorTree ID=\"T\"><Sequence><Grab object=\"cup\"/><Place/></Sequence></BehaviorTree>");

  auto grab = *makeModel("Grab", BT::NodeType::ACTION, {"object"});
  // The answers belong to the questions in order: "Grab" is imported, then the wizard for "Place"
  // is cancelled.
  dialogs->importAnswers = {grab, std::nullopt};
  DataController::TreeMap trees;
  EXPECT_FALSE(readTrees(xml, trees));  // the second wizard was cancelled
  EXPECT_TRUE(trees.isEmpty());
  ASSERT_EQ(dialogs->importTexts.size(), 2);
  // The wizard receives the element as written in the document, so its ports can be read from it.
  EXPECT_TRUE(dialogs->importTexts[0].contains("<Grab object=\"cup\"/>"));
  EXPECT_TRUE(dialogs->importTexts[1].contains("<Place/>"));
  EXPECT_EQ(controller.modelType("Grab"), BT::NodeType::ACTION);  // stays in the library
  EXPECT_EQ(added.count(), 1);

  // One answer is enough now: "Grab" stayed in the library after the failed read, and only "Place"
  // is still missing.
  dialogs->importAnswers = {*makeModel("Place", BT::NodeType::ACTION)};
  EXPECT_TRUE(readTrees(xml, trees));
  ASSERT_EQ(keysOf(trees), QStringList{"T"});
  // The nodes are Sequence, Grab and Place in that order, so index 1 is the node with the object
  // "cup".
  EXPECT_EQ(trees["T"]->nodes.size(), 3u);
  EXPECT_EQ(trees["T"]->nodes[1]->port_values, std::vector<std::string>{"cup"});
}

TEST_F(ControllerTest, GenericElementsAskForTheModelTheyName)
{
  auto dialogs = std::make_shared<FakeModelDialogs>();
  controller.setModelDialogs(dialogs);
  controller.desktop = true;
  // The user picked another type in the wizard; the element says it is an action.
  dialogs->importAnswers = {*makeModel("Action", BT::NodeType::CONDITION, {"speed"})};

  DataController::TreeMap trees;
  EXPECT_TRUE(readTrees(document("<BehaviorTree ID=\"T\"><Action ID=\"Foo\" speed=\"3\"/></BehaviorTree>"), trees));
  ASSERT_EQ(dialogs->importTexts.size(), 1);
  // The generic form is turned into the short form before the wizard sees it: the ID "Foo" becomes
  // the tag and is no longer an attribute.
  EXPECT_TRUE(dialogs->importTexts[0].startsWith("<Foo speed=\"3\"/>")) << dialogs->importTexts[0].toStdString();
  const auto foo = *controller.findModel("Foo");
  // Name and type come from the element, not from the answer, which was a condition called
  // "Action".
  EXPECT_EQ(foo->type, BT::NodeType::ACTION);
  EXPECT_EQ(foo->num_children, (vantu::Range{0, 0}));
  EXPECT_FALSE(controller.findModel("Action").has_value());
  EXPECT_EQ(trees["T"]->root()->model->name, "Foo");
}

TEST_F(ControllerTest, AModelThatDoesNotHelpIsNotAskedForAgain)
{
  auto dialogs = std::make_shared<FakeModelDialogs>();
  controller.setModelDialogs(dialogs);
  controller.desktop = true;
  // Two answers are ready, so a second question would be possible; the count below shows that it
  // is not asked. Asking until the model is known would not end as long as the user keeps giving
  // another name.
  dialogs->importAnswers = {*makeModel("Other", BT::NodeType::ACTION), *makeModel("Other", BT::NodeType::ACTION)};
  DataController::TreeMap trees;
  EXPECT_FALSE(readTrees(document("<BehaviorTree ID=\"T\"><Unknown/></BehaviorTree>"), trees));
  EXPECT_EQ(dialogs->importTexts.size(), 1);
  EXPECT_EQ(controller.warningTitles(), QStringList{"Error parsing <BehaviorTree>"});
}

TEST_F(ControllerTest, MissingModelsWithoutAUserRefuseTheDocument)
{
  auto dialogs = std::make_shared<FakeModelDialogs>();
  // An answer is ready here too, so an empty list of questions proves that the wizard was skipped
  // and did not merely lack an answer.
  dialogs->importAnswers = {*makeModel("Unknown", BT::NodeType::ACTION)};
  controller.setModelDialogs(dialogs);
  const std::string xml = document("<BehaviorTree ID=\"T\"><Unknown/></BehaviorTree>");

  DataController::TreeMap trees;
  EXPECT_FALSE(readTrees(xml, trees));  // headless: no wizard, but the reason is told
  EXPECT_TRUE(dialogs->importTexts.isEmpty());
  ASSERT_EQ(controller.warningTitles(), QStringList{"Error parsing <BehaviorTree>"});
  EXPECT_TRUE(controller.warnings[0].text.startsWith("Not found in NodeModelLibrary: <Unknown/>"))
      << controller.warnings[0].text.toStdString();

  controller.desktop = true;
  controller.setModelDialogs(nullptr);  // a desktop without dialogs counts as cancelled
  // The return value alone would not show a half-done import, so the library is checked for the
  // model as well.
  EXPECT_FALSE(readTrees(xml, trees));
  EXPECT_FALSE(controller.findModel("Unknown").has_value());
}

// ---------------------------------------------------------------- storing trees

TEST_F(ControllerTest, TreeSignalsFollowTheStore)
{
  // All three signals write to one list, which makes their order relative to each other visible.
  QStringList events;
  QObject::connect(&controller, &DataController::treeInserted, [&](const TreeID& id) { events << "in " + id.treeName; });
  QObject::connect(&controller, &DataController::treeRemoved, [&](const TreeID& id) {
    // Looks the tree up while the signal is being sent; the extra words would appear if the tree
    // were still stored at that moment.
    events << "out " + id.treeName + (controller.findTree(id, true) ? " still there" : "");
  });
  QObject::connect(&controller, &DataController::treeMoved, [&](const TreeID& from, const TreeID& to) {
    events << "moved " + from.treeName + " " + to.treeName;
  });
  const auto model = *controller.findModel("AlwaysSuccess");
  // "B" is inserted before "A" on purpose: insertions are announced as they happen, while removing
  // the whole file announces "A" first.
  controller.insertTree({"/p/a.xml", "B"}, makeTree("B", {model}));
  controller.insertTree({"/p/a.xml", "A"}, makeTree("A", {model}));
  controller.insertTree({"/p/b.xml", "C"}, makeTree("C", {model}));

  // Removing one unknown tree still sends its signal, giving "out X", but removing an unknown file
  // sends nothing.
  controller.removeTree({"/p/none.xml", "X"});
  controller.removeTreesByFilename("/p/none.xml");
  EXPECT_TRUE(controller.moveInstance({"/p/b.xml", "C"}, {"/p/b.xml", "D"}).has_value());
  // This move fails because "C" has just become "D" and is gone; the next one fails because its
  // target is taken. Neither sends a signal.
  EXPECT_FALSE(controller.moveInstance({"/p/b.xml", "C"}, {"/p/b.xml", "E"}).has_value());
  EXPECT_FALSE(controller.moveInstance({"/p/b.xml", "D"}, {"/p/a.xml", "A"}).has_value());
  controller.removeTreesByFilename("/p/a.xml");
  EXPECT_EQ(events, (QStringList{"in B", "in A", "in C", "out X", "moved C D", "out A", "out B"}));
  // Only "D" in /p/b.xml is left.
  EXPECT_EQ(controller.trees().size(), 1u);
}

TEST_F(ControllerTest, AddingTreesChecksNamesInTheFileAndModels)
{
  controller.insertTree({"/p/a.xml", "Main"}, makeTree("Main", {*controller.findModel("AlwaysSuccess")}));
  // A tree name must be unique within its file, with case taken into account, so "main" may stand
  // beside "Main" and another file may have its own "Main". It must also differ from the model
  // names, with "SubTree" as an accepted exception.
  struct Case
  {
    TreeID id;
    bool possible;
    QString title;
  } cases[] = {
    {{"/p/a.xml", "Main"}, false, "Duplicated Behavior Tree"},
    {{"/p/b.xml", "Main"}, true, ""},
    {{"/p/a.xml", "main"}, true, ""},
    {{"/p/a.xml", "AlwaysSuccess"}, false, "A model with the same name exists."},
    {{"/p/a.xml", "SubTree"}, true, ""},
  };
  for (const auto& c : cases)
  {
    controller.warnings.clear();
    EXPECT_EQ(controller.isAddingTreePossible(c.id), c.possible) << c.id.treeName.toStdString();
    EXPECT_EQ(controller.warningTitles(), c.title.isEmpty() ? QStringList{} : QStringList{c.title});
  }
  controller.isAddingTreePossible({"/p/a.xml", "Main"});
  // The last case of the loop cleared the warnings and added none, so this call's warning has
  // index 0 and the next one's index 1.
  EXPECT_EQ(controller.warnings[0].text, "The same file can not contain multiple trees with the same name");
  controller.isAddingTreePossible({"/p/a.xml", "Sequence"});
  EXPECT_EQ(controller.warnings[1].text, "A SubTree can not have the same name of an existing model.");
}

// ---------------------------------------------------------------- queries

class QueryTest : public ControllerTest
{
protected:
  // Stores three trees in two files for the searches. Their names differ partly in case only
  // ("Seq", "SEQ" and "seq", or "Main" and "MAIN"), which shows where case counts. Nodes without a
  // name attribute go by the name of their model.
  void SetUp() override
  {
    ControllerTest::SetUp();
    storeTrees("/p/a.xml", document(R"(
      <BehaviorTree ID="Main">
        <Sequence name="Seq" _uid="1001">
          <Fallback _uid="1005">
            <Script code="x:=1" name="SEQ" _uid="1006"/>
            <AlwaysSuccess _uid="1007"/>
          </Fallback>
          <SubTree ID="Other" target="{goal}" _uid="1008"/>
        </Sequence>
      </BehaviorTree>
      <BehaviorTree ID="Other">
        <Sequence name="seq" _uid="1010"><Sleep msec="5" _uid="1011"/></Sequence>
      </BehaviorTree>)"));
    storeTrees("/p/b.xml", document(R"(
      <BehaviorTree ID="MAIN">
        <Sequence _uid="1020"><AlwaysFailure _uid="1021"/></Sequence>
      </BehaviorTree>)"));
  }
};

TEST_F(QueryTest, FindByNameModelAndPort)
{
  using Uids = std::vector<vantu::UID>;
  // The nodes in the order of the results: file by file, tree by tree, and each parent before its
  // children.
  const Uids all{1001, 1005, 1006, 1007, 1008, 1010, 1011, 1020, 1021};
  struct Case
  {
    QString text;
    Uids byName;
    Uids byModel;
    Uids byPort;
  } cases[] = {
    {"Seq", {1001, 1006, 1010}, {}, {}},
    {"*", all, all, {1006, 1008, 1011}},  // a port of any name: the sub-tree node remaps "target"
    {"Main/*", {1001, 1005, 1006, 1007, 1008, 1020, 1021}, {}, {}},
    {"*/Fallback", {1005}, {}, {}},
    {"Oth*/s*", {1010, 1011}, {}, {}},
    {"*seq*", {1001, 1006, 1010, 1020}, {1001, 1010, 1020}, {}},
    {"S*", {1001, 1006, 1010, 1011, 1020}, {1001, 1006, 1010, 1011, 1020}, {}},
    {"code", {}, {}, {1006}},
    {"*SEC*", {}, {}, {1011}},
    {"other", {1008}, {1008}, {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(uidsOf(controller.findInstanceByName(c.text)), c.byName);
    EXPECT_EQ(uidsOf(controller.findInstanceByModel(c.text)), c.byModel);
    EXPECT_EQ(uidsOf(controller.findInstanceByPortName(c.text)), c.byPort);
  }
}

TEST_F(QueryTest, FindByUidTexts)
{
  // The expected form is a name, "::" and a uid. Here the name must match with its case, so
  // "fallback::1005" fails although 1005 exists. The uid must be a plain number in range:
  // 4294967296 is one more than the largest unsigned 32-bit value and counts as a format error,
  // not as an unknown uid.
  struct Case
  {
    QString text;
    std::vector<vantu::UID> found;
    std::string error;
  } cases[] = {
    {"Fallback::1005", {1005}, ""},
    {"Seq::1005", {}, "Name mismatch"},
    {"fallback::1005", {}, "Name mismatch"},
    {"Fallback::99999", {}, "No tree contains a node with the uid."},
    {"Fallback::x", {}, "wrong format!"},
    {"Fallback::", {}, "wrong format!"},
    {"Fallback::-5", {}, "wrong format!"},
    {"Fallback::4294967296", {}, "wrong format!"},
    {"a::b::c", {}, "wrong format!"},
    {"seq", {1001, 1006, 1010}, ""},  // a plain name searches by name
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text.toStdString());
    const auto result = controller.findInstanceByUID(c.text);
    // An empty error text marks the cases that should succeed.
    if (c.error.empty())
    {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(uidsOf(*result), c.found);
    }
    else
    {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

TEST_F(QueryTest, NodeByUid)
{
  const auto found = controller.getNodeWithUID(1011);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->first, (TreeID{"/p/a.xml", "Other"}));
  EXPECT_EQ(found->second, "Sleep");
  EXPECT_EQ(controller.getNodeWithUID(4).error(), "No tree contains a node with the uid.");
  // The node's own name is returned, not that of its model Script.
  EXPECT_EQ(controller.getNodeNameWithUID(1006), "SEQ");
  // An unknown uid gives a dash here, where the call above returns an error.
  EXPECT_EQ(controller.getNodeNameWithUID(4), "-");
  // The search spans both files: 1001, 1010 and 1020.
  EXPECT_EQ(controller.getNodesUsingModel("Sequence").size(), 3u);
  EXPECT_EQ(controller.getAllPotentialSubtrees(), (std::set<QString>{"MAIN", "Main", "Other"}));
}
}  // namespace
