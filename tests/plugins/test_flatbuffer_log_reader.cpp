/*
 * Checks the flat-buffer log reader on logs built in memory. FblLog joins a size field, the buffer
 * of an FblTree and the record bytes; Read() hands them to the reader, which returns the tree as
 * an XML document along with the node uids and transitions. ReadBack() then parses that document
 * into a tree instance, which shows that the generated XML is one the program accepts. Other tests
 * look at the XML text itself or at the exact error messages for broken buffers, impossible trees
 * and bad names.
 */
#include "flatbuffer_log_reader.h"

#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "fbl_builder.h"
#include "little_endian.h"
#include "transition_printer.h"
#include "vantu2/bt_format.h"
#include "vantu2/xml_reader.h"
#include "vantu2/xml_verifier.h"

using BT::NodeStatus;
using testing::HasSubstr;
using test_logs::FblLog;
using test_logs::FblModel;
using test_logs::FblNode;
using test_logs::FblPort;
using test_logs::FblRecord;
using test_logs::FblTree;
using test_logs::LittleEndian;

namespace
{
// Values as the log stores them, plain int8_t because the builder's structs take them so. Cases
// can then put numbers such as 9 beside them that name no type.
constexpr int8_t kAction = 1;
constexpr int8_t kControl = 3;
constexpr int8_t kSubTree = 5;
constexpr int8_t kInput = 0;
constexpr int8_t kOutput = 1;

// The printed document without the line breaks and indents between elements.
std::string Compact(const QByteArray& xml)
{
  // Joins neighbouring tags so that one expected string can span several elements whatever the
  // printer's indents are.
  return QString::fromUtf8(xml).replace(QRegularExpression(">\\s+<"), "><").toStdString();
}

vantu::Expected<vantu::ParsedLog> Read(const QByteArray& bytes)
{
  // The view borrows the bytes. They outlive the call even when the argument is a temporary of the
  // calling expression.
  return vantu::ReadFlatBufferLog(QByteArrayView(bytes));
}

std::vector<FblModel> Models()
{
  // "goal" has a type and a description and "out" has neither, which covers both forms of a port.
  // "SubModel" is there to be left out: the reader writes no sub-tree models and doesn't let nodes
  // use them.
  return {{"Sequence", kControl, {}},
          {"Act", kAction, {{"goal", kInput, "std::string", "where to go"}, {"out", kOutput}}},
          {"SubModel", kSubTree, {}}};
}

// A sequence of an action and a sub-tree node that holds a second action.
FblTree SampleTree()
{
  // Node 2 remaps "goal" twice and names a port that its model lacks. Node 3 is registered as
  // "SubTree", which is not among the models, so its ports can come only from its remaps. Some
  // stored statuses are not 0, yet a log without records must give no transitions.
  return {1,
          {{1, {2, 3}, 1, "root", "Sequence", {}},
           {2, {}, 2, "first", "Act", {{"goal", "{a}"}, {"nope", "x"}, {"goal", "{b}"}}},
           {3, {4}, 0, "Sub", "SubTree", {{"target", "{t}"}, {"speed", "2"}}},
           {4, {}, 0, "second", "Act", {}}},
          Models()};
}

// The tree as the replay reads a log's tree: models first, then the verifier, then the reader.
vantu::Expected<vantu::TreeInstance> ReadBack(const QByteArray& xml)
{
  // The format is a global setting that the parsing below depends on. Each way out of this
  // function has to put the old value back, or the tests that follow would run with format 3.
  const BT::BTFormat host_format = vantu::BTFormat;
  vantu::BTFormat = BT::BRNCR_3;
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  if (doc.Parse(xml.constData(), static_cast<size_t>(xml.size())) != tinyxml2::XML_SUCCESS)
  {
    vantu::BTFormat = host_format;
    return std::unexpected(std::string(doc.ErrorStr()));
  }
  const tinyxml2::XMLElement* root = doc.RootElement();
  // Filled before the verifier and the tree reader run, because both take the models from it. With
  // emplace, the first of several models of one name stays.
  auto library = std::make_shared<vantu::NodeModelLibrary>();
  for (auto* model = root->FirstChildElement("TreeNodesModel")->FirstChildElement(); model;
       model = model->NextSiblingElement())
  {
    auto parsed = vantu::ParseNodeModel(*model);
    if (!parsed)
    {
      vantu::BTFormat = host_format;
      return std::unexpected(parsed.error());
    }
    library->emplace((*parsed)->name, *parsed);
  }
  // Starts as an empty error that both branches replace, so that the format is restored in one
  // place for success and failure alike.
  vantu::Expected<vantu::TreeInstance> tree = std::unexpected(std::string());
  if (auto verified = vantu::VerifyXML(root, library); !verified)
  {
    tree = std::unexpected(verified.error());
  }
  else
  {
    tree = vantu::ParseBehaviorTree(library, root->FirstChildElement("BehaviorTree"));
  }
  vantu::BTFormat = host_format;
  return tree;
}

TEST(FlatBufferLogReader, RebuildsTheTreeAsAFormat3DocumentThatReadsBack)
{
  const auto log = Read(FblLog(SampleTree()));
  ASSERT_TRUE(log) << log.error();
  EXPECT_EQ(*log->log_info->node_uids, (std::vector<uint16_t>{1, 2, 3, 4}));
  EXPECT_TRUE(log->log_info->transitions.empty());
  // A reference into the log, so the log has to stay alive as long as it is used.
  const QByteArray& xml = log->tree_xml;
  EXPECT_TRUE(xml.startsWith(R"(<?xml version="1.0" encoding="UTF-8"?>)")) << xml.toStdString();
  EXPECT_TRUE(xml.contains(R"(<root BRNCR_format="3">)")) << xml.toStdString();
  EXPECT_FALSE(xml.contains("SubModel")) << "sub-tree models are left out";

  const auto tree = ReadBack(xml);
  ASSERT_TRUE(tree) << tree.error() << "\n" << xml.toStdString();
  EXPECT_EQ(tree->tree_name, "MainTree");
  // The nodes come back with parents before their children, so the indices 0 to 3 stand for the
  // uids 1 to 4.
  ASSERT_EQ(tree->nodes.size(), 4u);
  const vantu::NodeInstance& root = *tree->nodes[0];
  EXPECT_EQ(root.uid, 1u);
  EXPECT_EQ(root.instance_name, "root");
  EXPECT_EQ(root.model->type, BT::NodeType::CONTROL);

  const vantu::NodeInstance& first = *tree->nodes[1];
  EXPECT_EQ(first.model->name, "Act");
  ASSERT_EQ(first.model->ports.size(), 2u);
  EXPECT_EQ(first.model->ports[0].type_id, "std::string");
  EXPECT_EQ(first.model->ports[0].description, "where to go");
  // Values are stored by port position: index 0 is "goal" with its second remap, and index 1 is
  // "out", which has none. The unknown "nope" adds no third value.
  EXPECT_EQ(first.port_values, (std::vector<std::string>{"{b}", ""})) << "the later remap wins, unknown ports are ignored";

  const vantu::NodeInstance& sub = *tree->nodes[2];
  EXPECT_EQ(sub.uid, 3u);
  // The model takes the node's instance name, "Sub", not the registration name "SubTree". In the
  // document it is a decorator with exactly one child, and its two remaps have become its ports in
  // their order.
  EXPECT_EQ(sub.model->name, "Sub");
  EXPECT_EQ(sub.model->type, BT::NodeType::DECORATOR);
  EXPECT_EQ(sub.model->icon_name, "SubTree.svg");
  EXPECT_EQ(sub.model->num_children, (vantu::Range{1, 1}));
  ASSERT_EQ(sub.model->ports.size(), 2u);
  EXPECT_EQ(sub.model->ports[0].name, "target");
  EXPECT_EQ(sub.model->ports[1].name, "speed");
  EXPECT_EQ(sub.port_values, (std::vector<std::string>{"{t}", "2"}));
  ASSERT_EQ(sub.children.size(), 1u);
  EXPECT_EQ(sub.children[0].uid, 4u);

  EXPECT_EQ(tree->nodes[3]->port_values, (std::vector<std::string>{"", ""})) << "ports without remap stay empty";
}

TEST(FlatBufferLogReader, ReadsRecordsUpToTheLastCompleteOne)
{
  const QByteArray buffer = test_logs::FblBuffer(SampleTree());
  struct Case
  {
    const char* what;
    QByteArray records;
    std::vector<vantu::LogTransition> expected;
  };
  // The time is seconds times 1,000,000 plus microseconds, with no check that the second part
  // stays below a million: 1 and 2,000,000 give 3,000,000. The largest pair gives
  // 4,294,971,589,967,295, which needs 64-bit arithmetic. Its previous status, 9, names no status
  // and is ignored. Records have 12 bytes, so 12 + 11 = 23 bytes still hold just one.
  const Case cases[] = {
    {"no records", {}, {}},
    {"microseconds added as they are", FblRecord(1, 2'000'000, 4, 0, 1), {{Microseconds{3'000'000}, 4, NodeStatus::RUNNING}}},
    {"largest times", FblRecord(0xFFFFFFFF, 0xFFFFFFFF, 2, 9, 3),
     {{Microseconds{4294967295LL * 1'000'000 + 4294967295LL}, 2, NodeStatus::FAILURE}}},
    {"1 trailing byte", FblRecord(0, 5, 1, 0, 2) + QByteArray(1, '\x01'), {{Microseconds{5}, 1, NodeStatus::SUCCESS}}},
    {"11 trailing bytes", FblRecord(0, 5, 1, 0, 2) + QByteArray(11, '\x01'), {{Microseconds{5}, 1, NodeStatus::SUCCESS}}},
  };
  for (const Case& c : cases)
  {
    const auto log = Read(FblLog(buffer, c.records));
    ASSERT_TRUE(log) << c.what << ": " << log.error();
    EXPECT_EQ(log->log_info->transitions, c.expected) << c.what;
    EXPECT_FALSE(log->log_info->unsorted) << c.what;
  }

  // Two seconds, then one: the step back is kept in place and marks the log as unsorted.
  const auto backwards = Read(FblLog(buffer, FblRecord(2, 0, 1, 0, 1) + FblRecord(1, 0, 2, 0, 1)));
  ASSERT_TRUE(backwards) << backwards.error();
  EXPECT_EQ(backwards->log_info->transitions[0].timestamp, Microseconds{2'000'000}) << "file order is kept";
  EXPECT_TRUE(backwards->log_info->unsorted);
}

TEST(FlatBufferLogReader, RefusesFilesWhoseBufferIsBroken)
{
  const QByteArray buffer = test_logs::FblBuffer(SampleTree());
  const QByteArray records = FblRecord(0, 1, 1, 0, 1) + FblRecord(0, 2, 1, 0, 2);
  struct Case
  {
    const char* what;
    QByteArray bytes;
    std::string error;
  };
  // The two messages tell the stages apart. A size field that is missing, zero or larger than the
  // rest of the file is refused before the buffer is looked at; a plausible size leads on to the
  // verification. In the last case the size fits the file, but the final 12 bytes of the buffer
  // are cut off, so the tables point past the end.
  const Case cases[] = {
    {"no size field", QByteArray("\x01\x00", 2), "Log file is corrupted"},
    {"size 0", LittleEndian<uint32_t>(0) + buffer, "Log file is corrupted"},
    {"size beyond the file", LittleEndian<uint32_t>(static_cast<uint32_t>(buffer.size() + 1)) + buffer,
     "Log file is corrupted"},
    {"size of 2 GiB", LittleEndian<uint32_t>(0x8000'0000) + buffer, "Log file is corrupted"},
    {"bytes that are no buffer", LittleEndian<uint32_t>(16) + QByteArray(16, '\x7f'), "Flatbuffer verification failed"},
    {"tables past the end of the file",
     LittleEndian<uint32_t>(static_cast<uint32_t>(buffer.size() - 12)) + buffer.first(buffer.size() - 12),
     "Flatbuffer verification failed"},
  };
  for (const Case& c : cases)
  {
    const auto log = Read(c.bytes);
    ASSERT_FALSE(log) << c.what;
    EXPECT_EQ(log.error(), c.error) << c.what;
  }
}

// The size field may stop short of the tables: they are verified up to the end of the file, and
// the bytes after the size are records all the same.
TEST(FlatBufferLogReader, ReadsATreeWhoseTablesLiePastTheSizeField)
{
  const QByteArray buffer = test_logs::FblBuffer(SampleTree());
  const QByteArray records = FblRecord(0, 1, 1, 0, 1) + FblRecord(0, 2, 1, 0, 2);
  // The size is 12 bytes short, so the records begin inside the buffer. Its last 12 bytes are read
  // as one record, and as that is exactly a record's length, the two real ones still line up after
  // it. Another shortfall, such as 5, would shift them.
  const auto log = Read(LittleEndian<uint32_t>(static_cast<uint32_t>(buffer.size() - 12)) + buffer + records);
  ASSERT_TRUE(log) << log.error();
  EXPECT_EQ(*log->log_info->node_uids, (std::vector<uint16_t>{1, 2, 3, 4}));
  EXPECT_TRUE(ReadBack(log->tree_xml));
  const std::vector<vantu::LogTransition>& transitions = log->log_info->transitions;
  ASSERT_EQ(transitions.size(), 3u) << "the buffer's last 12 bytes, then the two records";
  // The record at index 0 is made of table bytes, so its content is not checked.
  EXPECT_EQ(transitions[1], (vantu::LogTransition{Microseconds{1}, 1, NodeStatus::RUNNING}));
  EXPECT_EQ(transitions[2], (vantu::LogTransition{Microseconds{2}, 1, NodeStatus::SUCCESS}));
}

TEST(FlatBufferLogReader, RefusesNodesThatFormNoTree)
{
  struct Case
  {
    const char* what;
    std::vector<FblNode> nodes;
    std::vector<FblModel> models;
    std::string error;
  };
  const std::vector<FblModel> models = Models();
  // Each case gets its own nodes and models. Types 0 and 9 get the same message, although one is
  // in the enumeration and the other is not. In the case of two nodes the children run 1, 2 and
  // back to 1, and the message names the node that was met again. In the last case nothing runs in
  // a circle, but node 4 hangs below both 2 and 3.
  const Case cases[] = {
    {"no nodes", {}, models, "The log holds no tree nodes"},
    {"unknown model", {{1, {}, 0, "a", "Nope", {}}}, models, "The node 'a' uses the unknown model 'Nope'"},
    {"sub-tree model used by name", {{1, {}, 0, "a", "SubModel", {}}}, models,
     "The node 'a' uses the unknown model 'SubModel'"},
    {"undefined type", {{1, {}, 0, "a", "Odd", {}}}, {{"Odd", 0, {}}}, "NodeType not recognized: Odd"},
    {"type outside the enumeration", {{1, {}, 0, "a", "Odd", {}}}, {{"Odd", 9, {}}}, "NodeType not recognized: Odd"},
    {"direction outside the enumeration", {{1, {}, 0, "a", "Odd", {}}}, {{"Odd", kAction, {{"p", 3}}}},
     "The port 'p' of the model 'Odd' has no valid direction"},
    {"duplicate uid", {{1, {}, 0, "a", "Act", {}}, {1, {}, 0, "b", "Act", {}}}, models, "The node uid 1 is used twice"},
    {"child of itself", {{1, {1}, 0, "a", "Sequence", {}}}, models,
     "The node 1 is a child of itself or of a node below it"},
    {"child of its child", {{1, {2}, 0, "a", "Sequence", {}}, {2, {1}, 0, "b", "Sequence", {}}}, models,
     "The node 1 is a child of itself or of a node below it"},
    {"child of two parents",
     {{1, {2, 3}, 0, "a", "Sequence", {}}, {2, {4}, 0, "b", "Sequence", {}}, {3, {4}, 0, "c", "Sequence", {}},
      {4, {}, 0, "d", "Act", {}}},
     models, "The node 4 has more than one parent"},
  };
  for (const Case& c : cases)
  {
    // The root uid is 1 throughout, even for the case without nodes, so the messages come from the
    // nodes and models alone.
    const auto log = Read(FblLog(FblTree{1, c.nodes, c.models}));
    ASSERT_FALSE(log) << c.what;
    EXPECT_EQ(log.error(), c.error) << c.what;
  }
}

// Port names become attributes of their nodes: the reader refuses each name that the tree reader
// would refuse, naming the node, and keeps the names that the tree reader passes over.
TEST(FlatBufferLogReader, RefusesPortNamesThatTheTreeReaderRefuses)
{
  struct Case
  {
    const char* what;
    FblNode node;
    std::vector<FblPort> ports;
    std::string error;
  };
  // The node with the dotted name sets no remap at all, which shows that the names are taken from
  // the model's ports and not just from the remaps. It also has a valid port first, so the check
  // can't stop there. The sub-tree node has no ports in a model, and its remap names are checked
  // instead.
  const Case cases[] = {
    {"empty", {1, {}, 0, "a", "Odd", {{"", "x"}}}, {{"", kInput}},
     "The node 'a' has the invalid port name '': Can not be empty."},
    {"a dot", {1, {}, 0, "a", "Odd", {}}, {{"ok", kInput}, {"g.al", kInput}},
     "The node 'a' has the invalid port name 'g.al': Use only letters, digits and underscore."},
    {"reserved", {1, {}, 0, "a", "Odd", {}}, {{"ID", kOutput}},
     "The node 'a' has the invalid port name 'ID': Reserved value: the words \"name\" and \"ID\" should not be used."},
    {"sub-tree remap", {1, {}, 0, "s", "SubTree", {{"9lives", "1"}}}, {},
     "The node 's' has the invalid port name '9lives': Must not start with digits."},
  };
  for (const Case& c : cases)
  {
    // The model "Odd" is passed in each case. The sub-tree node doesn't use it, and there it has
    // no ports.
    const auto log = Read(FblLog(FblTree{1, {c.node}, {{"Odd", kAction, c.ports}}}));
    ASSERT_FALSE(log) << c.what;
    EXPECT_EQ(log.error(), c.error) << c.what;
  }

  // Names with a leading underscore pass, both as a remap of a sub-tree and as a port of a model.
  // Reading the document back shows that "_x" remains a real port with its value.
  const auto kept = Read(FblLog(FblTree{1,
                                        {{1, {2}, 0, "s", "SubTree", {{"__shared_blackboard", "true"}}},
                                         {2, {}, 0, "a", "Odd", {{"_x", "1"}}}},
                                        {{"Odd", kAction, {{"_x", kInput}}}}}));
  ASSERT_TRUE(kept) << kept.error();
  const auto tree = ReadBack(kept->tree_xml);
  ASSERT_TRUE(tree) << tree.error() << "\n" << kept->tree_xml.toStdString();
  EXPECT_EQ(tree->nodes[1]->port_values, std::vector<std::string>{"1"});
}

TEST(FlatBufferLogReader, TakesTheFirstNodeAsRootAndLeavesOutMissingChildren)
{
  // The action is listed before its parent, which is then never reached.
  const auto log = Read(FblLog(FblTree{9, {{2, {}, 0, "leaf", "Act", {}}, {1, {2}, 0, "top", "Sequence", {}}}, Models()}));
  ASSERT_TRUE(log) << log.error();
  // The uids are taken from the node list, so they include node 1, although it is not below the
  // root and is missing from the document.
  EXPECT_EQ(*log->log_info->node_uids, (std::vector<uint16_t>{2, 1}));
  EXPECT_THAT(Compact(log->tree_xml), HasSubstr(R"(<BehaviorTree ID="MainTree"><Act _uid="2" name="leaf" goal="" out=""/></BehaviorTree>)"));
  EXPECT_FALSE(log->tree_xml.contains("top"));

  // No node has the uid 7. That child is dropped without an error, and its sibling 2 keeps its
  // place under the parent.
  const auto missing = Read(FblLog(FblTree{1, {{1, {7, 2}, 0, "top", "Sequence", {}}, {2, {}, 0, "leaf", "Act", {}}}, Models()}));
  ASSERT_TRUE(missing) << missing.error();
  const auto tree = ReadBack(missing->tree_xml);
  ASSERT_TRUE(tree) << tree.error();
  ASSERT_EQ(tree->nodes.size(), 2u);
  EXPECT_EQ(tree->nodes[0]->children.size(), 1u) << "the child that names no node is left out";
}

TEST(FlatBufferLogReader, KeepsTheFirstModelOfSubTreesOfOneName)
{
  // Nodes 2 and 4 share the instance name "Sub" but have different remaps, so two different models
  // are built for one name. "SubTreePlus" counts as a sub-tree as well. The checks read the XML
  // text, where both the attributes of each node and the one listed model can be seen.
  const auto log = Read(FblLog(FblTree{1,
                                       {{1, {2, 4}, 0, "root", "Sequence", {}},
                                        {2, {3}, 0, "Sub", "SubTree", {{"a", "1"}}},
                                        {3, {}, 0, "x", "Act", {}},
                                        {4, {5}, 0, "Sub", "SubTreePlus", {{"b", "2"}}},
                                        {5, {}, 0, "y", "Act", {}}},
                                       Models()}));
  ASSERT_TRUE(log) << log.error();
  const std::string xml = Compact(log->tree_xml);
  EXPECT_THAT(xml, HasSubstr(R"(<Sub _uid="2" a="1">)"));
  EXPECT_THAT(xml, HasSubstr(R"(<Sub _uid="4" b="2">)")) << "each node keeps the model built for it";
  EXPECT_THAT(xml, HasSubstr(R"(<Decorator ID="Sub" icon_name="SubTree.svg"><inout_port name="a"/></Decorator>)"))
    << "the tree's library holds the first";
}

TEST(FlatBufferLogReader, RefusesTreesDeeperThanTheXmlReaderTakesBack)
{
  // Builds a single line of nodes with the uids 1 to depth, in which each node but the last wraps
  // the next. A depth of 3 gives 1, 2 and the leaf 3. The depth must be at least 1.
  auto chain = [](uint16_t depth) {
    FblTree tree{1, {}, {{"Wrap", 4, {}}, {"Act", kAction, {}}}};
    for (uint16_t uid = 1; uid < depth; ++uid)
    {
      tree.nodes.push_back({uid, {static_cast<uint16_t>(uid + 1)}, 0, "w", "Wrap", {}});
    }
    tree.nodes.push_back({depth, {}, 0, "leaf", "Act", {}});
    return tree;
  };
  // The two calls sit on both sides of the limit. The 96 nodes become 98 nested elements, since
  // the root and BehaviorTree elements lie above them, and the document must still parse. One node
  // more is refused by the log reader itself, before a document exists that could not be read
  // back.
  const auto deepest = Read(FblLog(chain(96)));
  ASSERT_TRUE(deepest) << deepest.error();
  const auto tree = ReadBack(deepest->tree_xml);
  ASSERT_TRUE(tree) << tree.error();
  EXPECT_EQ(tree->nodes.size(), 96u);

  const auto deeper = Read(FblLog(chain(97)));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error(), "The tree is deeper than 96 nodes");
}
}  // namespace
