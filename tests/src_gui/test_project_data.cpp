/*
 * Pins down how ProjectData stores trees under a file path and name, keeps the include lists of
 * files and holds the node models. Each test gets an empty store and three ready models; the
 * fixture's helpers insert a tree and turn a result map into "file|name" strings, so one
 * comparison checks both content and order. The store shares its trees with the tests through
 * shared pointers. Several tests use this to change a tree after its insertion and see whether
 * look-ups by uid, the name cache and status changes keep up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "project_data.h"
#include "test_support.h"

using test_support::LogCapture;
using test_support::makeModel;
using test_support::makeTree;

namespace
{
class ProjectDataTest : public ::testing::Test
{
protected:
  vantu::NodeModel::Ptr sequence = makeModel("Sequence", BT::NodeType::CONTROL);
  vantu::NodeModel::Ptr action = makeModel("Act", BT::NodeType::ACTION, {"goal"});
  vantu::NodeModel::Ptr subtree = makeModel("Sub", BT::NodeType::SUBTREE);
  ProjectData store;

  // Builds a tree with the sequence at index 0 and the action at index 1, which take the uids in
  // that order; many tests rely on these indexes. The returned pointer is the very object in the
  // store, so a change made through it is a change to the stored tree.
  vantu::TreeInstance::Ptr add(const QString& file, const QString& name, const std::vector<vantu::UID>& uids = {})
  {
    auto tree = makeTree(name.toStdString(), {sequence, action}, uids);
    store.insertTree(TreeID{file, name}, tree);
    return tree;
  }

  // Keeps the order of the map, by file path and then by name, so the expected lists have to be
  // written in that order.
  QStringList keysOf(const ProjectData::TreeInstanceMap& map) const
  {
    QStringList keys;
    for (const auto& entry : map)
    {
      keys.append(entry.first.filePath + "|" + entry.first.treeName);
    }
    return keys;
  }
};

TEST_F(ProjectDataTest, StoresReplacesAndRemovesTreesByExactId)
{
  auto first = add("/p/a.xml", "Main");
  auto other = add("/p/b.xml", "Main");
  // Differs from the first id only in case, and still counts as a tree of its own.
  add("/p/a.xml", "main");
  EXPECT_EQ(store.trees().size(), 3u);

  auto replacement = makeTree("Main", {sequence});
  store.insertTree({"/p/a.xml", "Main"}, replacement);
  EXPECT_EQ(store.findTree({"/p/a.xml", "Main"}, true), replacement);
  EXPECT_EQ(first.use_count(), 1);  // only this test still holds the old tree
  EXPECT_EQ(store.findKeyByValue(other), (TreeID{"/p/b.xml", "Main"}));
  EXPECT_FALSE(store.findKeyByValue(first).has_value());

  // Removing an id that is not there changes nothing.
  store.removeTree({"/p/none.xml", "Main"});
  EXPECT_EQ(store.trees().size(), 3u);
  // Takes out both "Main" and "main" of this file and leaves the tree of the same name in the
  // other file.
  store.removeTreesByFilename("/p/a.xml");
  EXPECT_EQ(keysOf(store.trees()), QStringList{"/p/b.xml|Main"});
  store.removeTree(store.trees().cbegin());
  EXPECT_TRUE(store.trees().empty());
}

TEST_F(ProjectDataTest, NamesByFileAndFilesByName)
{
  add("/p/a.xml", "Zeta");
  add("/p/a.xml", "Alpha");
  add("/p/b.xml", "Alpha");
  // Sorted by name, although Zeta was inserted first.
  EXPECT_EQ(store.getTreenamesByFile("/p/a.xml"), (QList<QString>{"Alpha", "Zeta"}));
  EXPECT_EQ(store.filesHavingTree("Alpha"), (std::set<QString>{"/p/a.xml", "/p/b.xml"}));
  EXPECT_TRUE(store.filesHavingTree("alpha").empty());
}

TEST_F(ProjectDataTest, MissingTreeWarnsUnlessSilent)
{
  LogCapture log;
  EXPECT_EQ(store.findTree({"/p/a.xml", "Nope"}, true), nullptr);
  EXPECT_TRUE(log.lines().isEmpty());
  EXPECT_EQ(store.findTree({"/p/a.xml", "Nope"}, false), nullptr);
  EXPECT_TRUE(log.contains("Can't find tree with file [/p/a.xml] and name [Nope]"));
}

TEST_F(ProjectDataTest, IncludesResolveAgainstTheIncludingFile)
{
  // Relative paths start from /p, the folder of the including file: "../shared/b.xml" becomes
  // /shared/b.xml. The absolute path only loses its "./" part. The repeated entry collapses in the
  // set of absolute paths, but the raw list keeps all four.
  store.setFileIncludes("/p/main.xml", {"lib/a.xml", "../shared/b.xml", "/abs/./c.xml", "lib/a.xml"});
  EXPECT_EQ(store.getFileIncludesAbsolute("/p/main.xml"),
            (std::set<QString>{"/abs/c.xml", "/p/lib/a.xml", "/shared/b.xml"}));
  EXPECT_EQ(store.getFileIncludes("/p/main.xml").size(), 4);
  store.removeFileIncludes("/p/main.xml");
  EXPECT_TRUE(store.getFileIncludes("/p/main.xml").isEmpty());
  EXPECT_TRUE(store.getFileIncludesAbsolute("/p/other.xml").empty());
}

TEST_F(ProjectDataTest, IncludeLookUpPrefersTheOwnTreeThenSearchesIncludesDepthFirst)
{
  add("/p/main.xml", "Own");
  add("/p/a.xml", "Own");
  add("/p/a.xml", "Twice");
  add("/p/b.xml", "Twice");
  add("/p/deep.xml", "Deep");
  // main.xml includes a.xml and b.xml, and b.xml includes deep.xml, so "Deep" is found two levels
  // down. "Own" exists in main.xml and in a.xml, but a match in the starting file ends the search.
  store.setFileIncludes("/p/main.xml", {"a.xml", "b.xml"});
  store.setFileIncludes("/p/b.xml", {"deep.xml"});

  struct Case
  {
    QString name;
    QStringList found;
  } cases[] = {
    {"Own", {"/p/main.xml|Own"}},
    {"Twice", {"/p/a.xml|Twice", "/p/b.xml|Twice"}},
    {"Deep", {"/p/deep.xml|Deep"}},
    {"None", {}},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(keysOf(store.findTreeInFile({"/p/main.xml", c.name})), c.found) << c.name.toStdString();
  }

  LogCapture log;
  EXPECT_EQ(keysOf(store.findTreeAllFiles({"/p/main.xml", "Deep"}, false)), QStringList{"/p/deep.xml|Deep"});
  // Two includes offer the name, so the result is empty instead of an arbitrary choice, and the
  // problem is logged although the second argument is true.
  EXPECT_TRUE(store.findTreeAllFiles({"/p/main.xml", "Twice"}, true).empty());
  // The double backslash is deliberate: the captured log shows the line break escaped, as a
  // backslash and an n.
  EXPECT_TRUE(log.contains("There is a problem in your includes!\\nMore than one tree with name [Twice] exists"));
}

TEST_F(ProjectDataTest, IncludeCyclesEnd)
{
  add("/p/c.xml", "Target");
  store.setFileIncludes("/p/a.xml", {"b.xml"});
  // The way back to a.xml stands before c.xml, so the search has to skip the visited file and
  // still go on to the next include.
  store.setFileIncludes("/p/b.xml", {"a.xml", "c.xml"});
  store.setFileIncludes("/p/self.xml", {"self.xml"});
  EXPECT_EQ(keysOf(store.findTreeInFile({"/p/a.xml", "Target"})), QStringList{"/p/c.xml|Target"});
  // A missing name is the harder case, as no match can end the search early: it has to stop once
  // every reachable file was visited.
  EXPECT_TRUE(store.findTreeInFile({"/p/a.xml", "Missing"}).empty());
  EXPECT_TRUE(store.findTreeInFile({"/p/self.xml", "Missing"}).empty());
}

// The starting file /elsewhere.xml has neither trees nor includes, so the exact search finds
// nothing and the name is taken as a wildcard pattern. In "ma?n*" the ? stands for one character
// and the * for any number, none included, so it matches Main, MAIN and Mainly. Unlike the search
// through includes, several matches are all returned. MAIN comes before Mainly because map order
// compares case, and 'A' sorts before 'a'.
TEST_F(ProjectDataTest, UnresolvedNamesFallBackToCaseInsensitivePatternsOverAllFiles)
{
  add("/p/a.xml", "Main");
  add("/q/b.xml", "MAIN");
  add("/q/b.xml", "Mainly");
  add("/q/b.xml", "Other");

  struct Case
  {
    QString pattern;
    QStringList found;
  } cases[] = {
    {"main", {"/p/a.xml|Main", "/q/b.xml|MAIN"}},
    {"ma?n*", {"/p/a.xml|Main", "/q/b.xml|MAIN", "/q/b.xml|Mainly"}},
    {"[o]ther", {"/q/b.xml|Other"}},
    {"*", {"/p/a.xml|Main", "/q/b.xml|MAIN", "/q/b.xml|Mainly", "/q/b.xml|Other"}},
    {"ain", {}},  // the whole name has to match
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(keysOf(store.findTreeAllFiles({"/elsewhere.xml", c.pattern}, true)), c.found) << c.pattern.toStdString();
  }

  LogCapture log;
  EXPECT_TRUE(store.findTreeAllFiles({"/elsewhere.xml", "ain"}, false).empty());
  EXPECT_TRUE(log.contains("Can't find tree with name [ain] in any file"));
}

TEST_F(ProjectDataTest, MoveInstanceRekeysAndRefusesWithoutLosingTrees)
{
  auto tree = add("/p/a.xml", "Main");
  auto other = add("/p/b.xml", "Taken");
  // Brings the hash in line with the current name first, so that the comparisons below show only
  // what the moves did.
  tree->updateHash();
  const auto originalHash = tree->hash;

  const auto unknown = store.moveInstance({"/p/x.xml", "Main"}, {"/p/y.xml", "Main"});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), "ProjectData::moveInstance failed");

  // Onto an id in use: both trees stay where they were.
  EXPECT_FALSE(store.moveInstance({"/p/a.xml", "Main"}, {"/p/b.xml", "Taken"}).has_value());
  EXPECT_EQ(store.findTree({"/p/a.xml", "Main"}, true), tree);
  EXPECT_EQ(store.findTree({"/p/b.xml", "Taken"}, true), other);

  // Another file only: name and hash stay.
  ASSERT_TRUE(store.moveInstance({"/p/a.xml", "Main"}, {"/p/c.xml", "Main"}).has_value());
  EXPECT_EQ(tree->tree_name, "Main");
  EXPECT_EQ(tree->hash, originalHash);

  // Another name: the tree takes it and its hash follows.
  const auto renamed = store.moveInstance({"/p/c.xml", "Main"}, {"/p/c.xml", "Patrol"});
  ASSERT_TRUE(renamed.has_value());
  // The result is the same object under a new key, not a copy.
  EXPECT_EQ(*renamed, tree);
  EXPECT_EQ(tree->tree_name, "Patrol");
  EXPECT_NE(tree->hash, originalHash);
  // The moved tree and "Taken": no old key was left behind by the two moves.
  EXPECT_EQ(store.trees().size(), 2u);
  EXPECT_EQ(store.findTree({"/p/c.xml", "Patrol"}, true), tree);
}

TEST_F(ProjectDataTest, PotentialSubtreesIncludeReferencedButUnloadedTrees)
{
  add("/p/a.xml", "Main");
  // The result joins the names of stored trees with those of subtree nodes. "Sub" comes only from
  // the node inside Caller, as no tree of that name is stored.
  store.insertTree({"/p/a.xml", "Caller"}, makeTree("Caller", {sequence, subtree}));
  EXPECT_EQ(store.getAllPotentialSubtrees(), (std::set<QString>{"Caller", "Main", "Sub"}));
}

TEST_F(ProjectDataTest, NodesUsingModelPerTreeInTreeOrder)
{
  auto a = add("/p/a.xml", "A");
  add("/p/a.xml", "B");
  // Has no "Act" node, so it must be absent from the result and not appear with an empty list.
  store.insertTree({"/p/a.xml", "C"}, makeTree("C", {sequence}));
  const auto users = store.getNodesUsingModel("Act");
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].first, (TreeID{"/p/a.xml", "A"}));
  EXPECT_EQ(users[0].second, ProjectData::NodesVector{a->nodes[1]});
  EXPECT_EQ(users[1].first.treeName, "B");
  EXPECT_TRUE(store.getNodesUsingModel("act").empty());
}

TEST_F(ProjectDataTest, RemoveModelMatrix)
{
  // The type goes in as a filter, where an empty string accepts any, and comes back as the model's
  // type only if the model was removed; after a refusal it is unchanged. Force overrides the
  // protection of built-in models but not a type that differs.
  struct Case
  {
    const char* label;
    bool builtin;
    QString expectedType;
    bool force;
    bool removed;
    QString typeAfter;
  } cases[] = {
    {"user model, any type", false, "", false, true, "Action"},
    {"user model, matching type", false, "Action", false, true, "Action"},
    {"user model, other type", false, "Control", false, false, "Control"},
    {"built-in without force", true, "", false, false, ""},
    {"built-in with force", true, "", true, true, "Action"},
    {"built-in with force, other type", true, "SubTree", true, false, "SubTree"},
  };
  for (const auto& c : cases)
  {
    auto model = makeModel("M", BT::NodeType::ACTION);
    model->setOption(vantu::NodeModel::Builtin, c.builtin);
    ASSERT_TRUE(store.addModel(model));
    // A copy, because removeModel writes to its argument.
    QString type = c.expectedType;
    EXPECT_EQ(store.removeModel("M", type, c.force), c.removed) << c.label;
    EXPECT_EQ(type, c.typeAfter) << c.label;
    EXPECT_EQ(store.findModel(QString("M")).has_value(), !c.removed) << c.label;
    QString any;
    // Clears away a model that the case left in place, since addModel refuses an ID already in use
    // and the next case would stop at its ASSERT.
    store.removeModel("M", any, true);
  }
  QString type;
  EXPECT_FALSE(store.removeModel("Unknown", type, true));
  EXPECT_TRUE(type.isEmpty());
}

TEST_F(ProjectDataTest, ModelLibraryBasics)
{
  auto builtin = makeModel("Sequence", BT::NodeType::CONTROL);
  builtin->setOption(vantu::NodeModel::Builtin, true);
  EXPECT_TRUE(store.addModel(builtin));
  EXPECT_TRUE(store.addModel(action));
  // The ID alone decides: another type does not make room for a second "Act", and the first model
  // stays.
  EXPECT_FALSE(store.addModel(makeModel("Act", BT::NodeType::CONDITION)));
  EXPECT_EQ(*store.findModel(std::string("Act")), action);
  EXPECT_EQ(store.findModel(QString("Nope")).error(), "Model not found.");
  EXPECT_EQ(store.modelType("Act"), BT::NodeType::ACTION);
  EXPECT_EQ(store.modelType("Nope"), BT::NodeType::UNDEFINED);
  // Leaves out the built-in Sequence, which allModels() below does count.
  EXPECT_EQ(store.loadedModels(), QList<QString>{"Act"});
  EXPECT_EQ(store.allModels().size(), 2);

  const auto library = store.model_library();
  add("/p/a.xml", "T");
  store.clear();
  EXPECT_TRUE(store.trees().empty());
  EXPECT_EQ(store.model_library(), library);
  EXPECT_EQ(library->size(), 2u);  // the models survive a clear
}

TEST_F(ProjectDataTest, UidLookUpsFollowTreesThatChangeBehindTheStore)
{
  auto first = add("/p/a.xml", "A", {10, 11});
  add("/p/b.xml", "B", {11, 12});  // 11 twice: the first tree in map order wins

  auto hit = store.getNodeWithUID(11);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->first, (TreeID{"/p/a.xml", "A"}));
  EXPECT_EQ(hit->second, first->nodes[1]);
  EXPECT_EQ(store.getNodeWithUID(99).error(), "No tree contains a node with the uid.");
  EXPECT_FALSE(store.getNodeWithUID(11 + 0x10000).has_value());  // all 32 bits count

  // The graph model writes edits back by replacing the node list with fresh copies.
  auto copy = std::make_shared<vantu::NodeInstance>(*first->nodes[1]);
  auto added = std::make_shared<vantu::NodeInstance>(action);
  added->uid = 13;
  first->nodes = {first->nodes[0], copy, added};
  // The look-up above already found uid 11 in the old node, so a remembered result would be stale
  // here: the copy has to come back.
  EXPECT_EQ(store.getNodeWithUID(11)->second, copy);
  EXPECT_EQ(store.getNodeWithUID(13)->second, added);

  first->nodes.pop_back();
  EXPECT_FALSE(store.getNodeWithUID(13).has_value());
  store.removeTree({"/p/a.xml", "A"});
  // With the first tree gone, the second holder of uid 11 becomes the match.
  EXPECT_EQ(store.getNodeWithUID(11)->first, (TreeID{"/p/b.xml", "B"}));
}

TEST_F(ProjectDataTest, NameCacheKeepsTheFirstNameAndCachesNoMiss)
{
  auto tree = add("/p/a.xml", "A", {5, 6});
  // An unknown uid gives "-" instead of an error.
  EXPECT_EQ(store.getNodeNameWithUID(7), "-");
  tree->nodes[1]->instance_name = "Goal";
  EXPECT_EQ(store.getNodeNameWithUID(6), "Goal");
  tree->nodes[1]->instance_name = "Renamed";
  EXPECT_EQ(store.getNodeNameWithUID(6), "Goal");
  EXPECT_EQ(store.getNodeNameWithUID(6 + 0x10000), "Goal");  // cached by the low 16 bits

  auto late = std::make_shared<vantu::NodeInstance>(action);
  late->uid = 7;
  tree->nodes.push_back(late);
  EXPECT_EQ(store.getNodeNameWithUID(7), "Act");  // the earlier miss was not cached

  // Clearing also empties the name cache. The tree itself lives on through the test's pointer, so
  // after it is inserted again its current name is read.
  store.clear();
  store.insertTree({"/p/a.xml", "A"}, tree);
  EXPECT_EQ(store.getNodeNameWithUID(6), "Renamed");
}

// The replay's table worker fills the name cache while the GUI thread looks nodes up too.
TEST_F(ProjectDataTest, NameCacheIsSafeFromASecondThread)
{
  // The uids run from 20000 to 21999, all within 16 bits, so no two nodes share an entry in the
  // name cache.
  std::vector<vantu::NodeModel::Ptr> models(2000, action);
  std::vector<vantu::UID> uids(models.size());
  for (std::size_t i = 0; i < uids.size(); ++i)
  {
    uids[i] = static_cast<vantu::UID>(20000 + i);
  }
  store.insertTree({"/p/log", "T"}, makeTree("T", models, uids));

  // Atomic because both threads add to it. It is compared after join(), when the worker can no
  // longer change it.
  std::atomic<int> misses = 0;
  std::thread worker([&] {
    for (vantu::UID uid : uids)
    {
      misses += store.getNodeNameWithUID(uid) != "Act";
    }
  });
  // Walks the uids from the other end, so that each thread can meet names the other has cached as
  // well as names not yet looked up.
  for (auto it = uids.rbegin(); it != uids.rend(); ++it)
  {
    misses += store.getNodeNameWithUID(*it) != "Act";
    misses += !store.getNodeWithUID(*it).has_value();
  }
  worker.join();
  EXPECT_EQ(misses, 0);
}

TEST_F(ProjectDataTest, StatusChangeMatchesTheLow16BitsAndSkipsUidZero)
{
  // 65541 is 65536 + 5, so its low 16 bits are 5 and the entry for 5 below reaches this node. The
  // node with uid 0 stays idle although the map has an entry for 0.
  auto tree = add("/p/a.xml", "A", {65541, 0});
  auto other = add("/p/b.xml", "B", {6, 7});
  // Set to something other than idle, so that a node left alone can be told from one that was
  // reset.
  other->nodes[1]->state = BT::NodeStatus::FAILURE;

  store.onStatusChange({{5, BT::NodeStatus::RUNNING}, {0, BT::NodeStatus::SUCCESS}, {6, BT::NodeStatus::SUCCESS}});
  EXPECT_EQ(tree->nodes[0]->state, BT::NodeStatus::RUNNING);
  EXPECT_EQ(tree->nodes[1]->state, BT::NodeStatus::IDLE);
  EXPECT_EQ(other->nodes[0]->state, BT::NodeStatus::SUCCESS);
  EXPECT_EQ(other->nodes[1]->state, BT::NodeStatus::FAILURE);  // not in the map: unchanged
}
}  // namespace
