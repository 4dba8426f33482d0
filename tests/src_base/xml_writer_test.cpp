/*
 * Checks the text that nodes, models and trees become when written as XML, in both layouts of
 * vantu::PrintXML. Tests of the Save functions fill an element with the placeholder name x and
 * compare the printed document with an exact string, so attribute order, escaping and white space
 * all count. Others print a model or a parsed document directly, and two parse the printed text
 * again to compare what comes back.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "vantu2/base_xml_printer.h"
#include "vantu2/custom_xml_printer.h"
#include "vantu2/xml_reader.h"
#include "vantu2/xml_writer.h"
#include "xml_fixture.h"

using vantu::NodeAttribute;
using vantu::NodeInstance;
using vantu::NodeModel;
using vantu::SaveXMLParams;
using vantu::test::FormatScope;

namespace
{
// SaveNodeToXML sets the element's name as well as its attributes, which is why x does not show up
// in the expected texts. The compact layout puts the node on one line and ends it with a line
// feed.
std::string WriteNode(const NodeInstance& node, const SaveXMLParams& params)
{
  tinyxml2::XMLDocument doc;
  auto* element = doc.NewElement("x");
  doc.InsertEndChild(element);
  vantu::SaveNodeToXML(node, element, params);
  return vantu::PrintXML(doc, false);
}

NodeModel::Ptr UserModel(const std::string& name, BT::NodeType type = BT::NodeType::ACTION)
{
  auto model = std::make_shared<NodeModel>();
  model->name = name;
  model->type = type;
  return model;
}
}  // namespace

TEST(WriteNode, ElementFormsAndAttributeOrder)
{
  const auto library = vantu::test::Library();
  struct Case
  {
    const char* what;
    std::function<NodeInstance()> make;
    SaveXMLParams params;
    std::string expected;
  };
  const auto node = [&library](const std::string& model) { return NodeInstance(library->at(model)); };
  // In the braces for the parameters the first flag writes _uid, the second selects the generic
  // form with an ID for models that are not built in, and the third drops ports with empty values.
  // With the second flag MoveTo becomes an Action element with the ID "MoveTo", while Sequence
  // keeps its own tag.
  const std::vector<Case> cases = {
    {"built-in compact", [&] { return node("Sequence"); }, {}, "<Sequence/>\n"},
    {"built-in stays compact in the old syntax", [&] { return node("Sequence"); }, {false, true, false},
     "<Sequence/>\n"},
    {"user model compact, empty values written", [&] { return node("MoveTo"); }, {},
     "<MoveTo goal=\"\" speed=\"1.0\" result=\"\"/>\n"},
    {"user model in the old syntax", [&] { return node("MoveTo"); }, {false, true, false},
     "<Action ID=\"MoveTo\" goal=\"\" speed=\"1.0\" result=\"\"/>\n"},
    {"condition in the old syntax", [&] { return node("IsReady"); }, {false, true, false},
     "<Condition ID=\"IsReady\"/>\n"},
    {"omit empty", [&] { return node("MoveTo"); }, {false, false, true}, "<MoveTo speed=\"1.0\"/>\n"},
    {"empty value with a default is never written",
     [&] {
       auto n = node("MoveTo");
       // Values match the model's ports by position: goal, speed, result. The port speed has the
       // default 1.0, so its empty value is left out even though the third flag is off, whereas an
       // empty goal, which has no default, would be written as goal="".
       n.port_values = {"g", "", "r"};
       return n;
     },
     {}, "<MoveTo goal=\"g\" result=\"r\"/>\n"},
    {"name only when it differs",
     [&] {
       auto n = node("Retry");
       n.instance_name = "again";
       return n;
     },
     {}, "<Retry name=\"again\" num_attempts=\"3\"/>\n"},
    {"uid, name, ports, attributes in that order",
     [&] {
       auto n = node("Retry");
       n.uid = 4711;
       n.instance_name = "again";
       // Set in the reverse of the written order: the output has _description before _post. The
       // empty pre_skipIf leaves no trace.
       n.attributes[NodeAttribute::post_postScript] = "p";
       n.attributes[NodeAttribute::comment] = "c";
       n.attributes[NodeAttribute::pre_skipIf] = "";
       return n;
     },
     {true, false, false},
     "<Retry _uid=\"4711\" name=\"again\" num_attempts=\"3\" _description=\"c\" _post=\"p\"/>\n"},
    {"sub-tree with remaps",
     [&] {
       NodeInstance n(vantu::createSubTreeModel("Inspect", library->at("Inspect")));
       n.model->ports.push_back({"extra", BT::PortDirection::REMAP, "", "", ""});
       n.port_values = {"{t}", "{e}"};
       n.port_values.resize(n.model->ports.size());
       n.attributes[NodeAttribute::sub_fullpath] = "a/b";
       n.attributes[NodeAttribute::sub_autoremap] = "true";
       return n;
     },
     {}, "<SubTree ID=\"Inspect\" target=\"{t}\" extra=\"{e}\" _autoremap=\"true\" _fullpath=\"a/b\"/>\n"},
    {"a name that is no XML name gets the generic form", [&] { return NodeInstance(UserModel("3DPose")); }, {},
     "<Action ID=\"3DPose\"/>\n"},
    {"a name with a space", [&] { return NodeInstance(UserModel("Move To", BT::NodeType::CONTROL)); }, {},
     "<Control ID=\"Move To\"/>\n"},
    {"values outside the enumerations are never written",
     [&] {
       auto n = node("AlwaysSuccess");
       // Neither COUNT nor 99 is a real attribute, so both entries must be skipped instead of
       // producing an attribute without a proper name.
       n.attributes[NodeAttribute::COUNT] = "x";
       n.attributes[static_cast<NodeAttribute>(99)] = "y";
       return n;
     },
     {}, "<AlwaysSuccess/>\n"},
    {"generic form of a type outside the enumeration", [&] {
       // For a node, a type value outside the enumeration falls back to the Undefined tag. Writing
       // a model with the same value throws instead, as UndefinedTypeThrows checks.
       return NodeInstance(UserModel("Odd", static_cast<BT::NodeType>(42)));
     }, {false, true, false}, "<Undefined ID=\"Odd\"/>\n"},
    {"special characters escaped",
     [&] {
       auto n = node("MoveTo");
       n.port_values = {"a<b & \"c\"", "x", ""};
       return n;
     },
     {false, false, true}, "<MoveTo goal=\"a&lt;b &amp; &quot;c&quot;\" speed=\"x\"/>\n"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(WriteNode(c.make(), c.params), c.expected) << c.what;
  }
}

// In format 4 the SubtreePlus option makes no difference. In format 3 it changes both the tag,
// from SubTree to SubTreePlus, and the attribute, from __shared_blackboard to __autoremap.
TEST(WriteNode, AutoremapNameFollowsFormat)
{
  struct Case
  {
    BT::BTFormat format;
    bool plus;
    std::string expected;
  };
  const std::vector<Case> cases = {
    {BT::BRNCR_4, false, "<SubTree ID=\"S\" _autoremap=\"true\"/>\n"},
    {BT::BRNCR_4, true, "<SubTree ID=\"S\" _autoremap=\"true\"/>\n"},
    {BT::BRNCR_3, false, "<SubTree ID=\"S\" __shared_blackboard=\"true\"/>\n"},
    {BT::BRNCR_3, true, "<SubTreePlus ID=\"S\" __autoremap=\"true\"/>\n"},
  };
  for (const Case& c : cases)
  {
    // The writer gets the format from global state and not from a parameter, so it must be set
    // before WriteNode runs.
    FormatScope format(c.format);
    NodeInstance n(vantu::createSubTreeModel("S", nullptr));
    n.model->setOption(NodeModel::SubtreePlus, c.plus);
    n.attributes[NodeAttribute::sub_autoremap] = "true";
    EXPECT_EQ(WriteNode(n, {}), c.expected) << c.format << c.plus;
  }
}

TEST(WriteModel, ElementAndPorts)
{
  NodeModel model;
  model.name = "MoveTo";
  model.type = BT::NodeType::ACTION;
  model.icon_name = "go.svg";
  model.setOption(NodeModel::Editable, true);
  // The fields are name, direction, default, type and description. Empty ones produce no
  // attribute, and the description becomes the element's text. The remap port is there to show
  // that it is not written at all.
  model.ports = {{"goal", BT::PortDirection::INPUT, "0;0", "Pose", "where\nto"},
                 {"done", BT::PortDirection::OUTPUT, "", "", ""},
                 {"both", BT::PortDirection::INOUT, "", "int", ""},
                 {"remap", BT::PortDirection::REMAP, "x", "", ""}};
  EXPECT_EQ(vantu::PrintXML(model, false),
            "<Action ID=\"MoveTo\" editable=\"true\" icon_name=\"go.svg\">\n"
            "    <input_port name=\"goal\" default=\"0;0\" type=\"Pose\">where&#10;to</input_port>\n"
            "    <output_port name=\"done\"/>\n"
            "    <inout_port name=\"both\" type=\"int\"/>\n"
            "</Action>\n");
  // The indented layout gives each further attribute its own line, below the first one. For Action
  // that is column 8, the length of the tag with its bracket and space; for a nested input_port it
  // is 2 + 12 = 14.
  EXPECT_EQ(vantu::PrintXML(model, true),
            "<Action ID=\"MoveTo\"\n"
            "        editable=\"true\"\n"
            "        icon_name=\"go.svg\">\n"
            "  <input_port name=\"goal\"\n"
            "              default=\"0;0\"\n"
            "              type=\"Pose\">where&#10;to</input_port>\n"
            "  <output_port name=\"done\"/>\n"
            "  <inout_port name=\"both\"\n"
            "              type=\"int\"/>\n"
            "</Action>\n");

  const auto back = vantu::ParseNodeModel(vantu::PrintXML(model, true));
  ASSERT_TRUE(back) << back.error();
  // The remap port was not written, so it cannot come back. Dropping it here gives the parsed
  // model something equal to be compared with.
  model.ports.pop_back();
  EXPECT_TRUE((*back)->isSame(model));
  EXPECT_EQ((*back)->ports[0].description, "where\nto");
  EXPECT_EQ(vantu::GetHash(**back), vantu::GetHash(model));
}

TEST(WriteModel, UndefinedTypeThrows)
{
  NodeModel model;
  model.name = "Ghost";
  try
  {
    (void)vantu::PrintXML(model, true);
    FAIL() << "no exception";
  }
  catch (const std::runtime_error& error)
  {
    EXPECT_STREQ(error.what(), "NodeType not recognized: Ghost");
  }
  model.type = static_cast<BT::NodeType>(42);
  EXPECT_THROW((void)vantu::PrintXML(model, false), std::runtime_error);
}

// Byte order puts capitals before small letters, hence Zeta ahead of alpha. Built-in models are
// absent, and a sub-tree appears only if it has a port other than a remap: Inspect has target,
// while RemapOnly and Empty do not qualify.
TEST(WriteModel, LibrarySectionInByteOrderWithoutBuiltinsAndBareSubTrees)
{
  auto library = *vantu::test::Library();
  library["alpha"] = UserModel("alpha");
  library["Zeta"] = UserModel("Zeta", BT::NodeType::CONDITION);
  auto remapOnly = vantu::createSubTreeModel("RemapOnly", nullptr);
  remapOnly->ports.push_back({"x", BT::PortDirection::REMAP, "", "", ""});
  library["RemapOnly"] = remapOnly;
  library["Empty"] = vantu::createSubTreeModel("Empty", nullptr);

  tinyxml2::XMLDocument doc;
  auto* section = doc.NewElement("TreeNodesModel");
  doc.InsertEndChild(section);
  vantu::SaveModelsToXML(library, section);
  EXPECT_EQ(vantu::PrintXML(doc, false),
            "<TreeNodesModel>\n"
            "    <SubTree ID=\"Inspect\">\n"
            "        <input_port name=\"target\"/>\n"
            "    </SubTree>\n"
            "    <Condition ID=\"IsReady\"/>\n"
            "    <Action ID=\"MoveTo\">\n"
            "        <input_port name=\"goal\" type=\"Pose\"/>\n"
            "        <input_port name=\"speed\" default=\"1.0\" type=\"double\"/>\n"
            "        <output_port name=\"result\"/>\n"
            "    </Action>\n"
            "    <Condition ID=\"Zeta\"/>\n"
            "    <Action ID=\"alpha\"/>\n"
            "</TreeNodesModel>\n");
}

TEST(WriteTree, NodesNestedAndUnresolvableChildrenLeftOut)
{
  const auto library = vantu::test::Library();
  vantu::TreeInstance tree;
  tree.tree_name = "Main";
  tree.tree_fullpath = "not/written";

  tinyxml2::XMLDocument empty;
  auto* bare = empty.NewElement("x");
  empty.InsertEndChild(bare);
  // A tree without nodes still gives a BehaviorTree element with its ID, closed at once, and the
  // full path stays out of it.
  vantu::SaveTreeToXML(tree, bare, {});
  EXPECT_EQ(vantu::PrintXML(empty, true), "<BehaviorTree ID=\"Main\"/>\n");

  auto seq = std::make_shared<NodeInstance>(library->at("Sequence"));
  auto inv = std::make_shared<NodeInstance>(library->at("Inverter"));
  auto ok = std::make_shared<NodeInstance>(library->at("AlwaysSuccess"));
  auto lost = std::make_shared<NodeInstance>(library->at("IsReady"));
  // Each child is a uid with an optional node pointer. The entry for inv has no pointer but is
  // found through its uid in tree.nodes; lost is missing from that list too, so it disappears from
  // the output. The node ok hangs below two parents and is printed under both.
  seq->children = {{inv->uid, {}}, {lost->uid, {}}, {ok->uid, ok}};
  inv->children = {{ok->uid, ok}};
  tree.nodes = {seq, inv, ok};

  tinyxml2::XMLDocument doc;
  auto* element = doc.NewElement("x");
  doc.InsertEndChild(element);
  vantu::SaveTreeToXML(tree, element, {});
  EXPECT_EQ(vantu::PrintXML(doc, true),
            "<BehaviorTree ID=\"Main\">\n"
            "  <Sequence>\n"
            "    <Inverter>\n"
            "      <AlwaysSuccess/>\n"
            "    </Inverter>\n"
            "    <AlwaysSuccess/>\n"
            "  </Sequence>\n"
            "</BehaviorTree>\n");
}

TEST(Printers, FileLayout)
{
  // The raw string holds a real line feed inside the comment and a character reference inside the
  // result attribute. The first is printed as it is, the second again as a reference.
  const std::string source = R"(<root BRNCR_format="4" main_tree_to_execute="Main"><!-- keep
this --><BehaviorTree ID="Main"><Sequence name="seq"><MoveTo name="go" goal="1;2" speed="2" result="a&#10;b"/></Sequence></BehaviorTree><BehaviorTree ID="Other"><AlwaysSuccess/></BehaviorTree><TreeNodesModel><Action ID="MoveTo"><input_port name="goal" type="Pose">desc</input_port></Action></TreeNodesModel></root>)";
  vantu::test::Document doc(source);
  ASSERT_TRUE(doc.ok);
  // A blank line follows each tree and the model section directly below the root, but not the
  // comment.
  EXPECT_EQ(vantu::PrintXML(doc.doc, true),
            "<root BRNCR_format=\"4\"\n"
            "      main_tree_to_execute=\"Main\">\n"
            "  <!-- keep\nthis -->\n"
            "  <BehaviorTree ID=\"Main\">\n"
            "    <Sequence name=\"seq\">\n"
            "      <MoveTo name=\"go\"\n"
            "              goal=\"1;2\"\n"
            "              speed=\"2\"\n"
            "              result=\"a&#10;b\"/>\n"
            "    </Sequence>\n"
            "  </BehaviorTree>\n"
            "\n"
            "  <BehaviorTree ID=\"Other\">\n"
            "    <AlwaysSuccess/>\n"
            "  </BehaviorTree>\n"
            "\n"
            "  <TreeNodesModel>\n"
            "    <Action ID=\"MoveTo\">\n"
            "      <input_port name=\"goal\"\n"
            "                  type=\"Pose\">desc</input_port>\n"
            "    </Action>\n"
            "  </TreeNodesModel>\n"
            "\n"
            "</root>\n");
  EXPECT_EQ(vantu::PrintXML(doc.doc, false),
            "<root BRNCR_format=\"4\" main_tree_to_execute=\"Main\">\n"
            "    <!-- keep\nthis -->\n"
            "    <BehaviorTree ID=\"Main\">\n"
            "        <Sequence name=\"seq\">\n"
            "            <MoveTo name=\"go\" goal=\"1;2\" speed=\"2\" result=\"a&#10;b\"/>\n"
            "        </Sequence>\n"
            "    </BehaviorTree>\n"
            "    <BehaviorTree ID=\"Other\">\n"
            "        <AlwaysSuccess/>\n"
            "    </BehaviorTree>\n"
            "    <TreeNodesModel>\n"
            "        <Action ID=\"MoveTo\">\n"
            "            <input_port name=\"goal\" type=\"Pose\">desc</input_port>\n"
            "        </Action>\n"
            "    </TreeNodesModel>\n"
            "</root>\n");
}

// Character references are not expanded inside CDATA, so writing the line feed as one would change
// the content.
TEST(Printers, CDataKeepsRealLineFeeds)
{
  vantu::test::Document doc("<a><![CDATA[x\ny]]></a>");
  ASSERT_TRUE(doc.ok);
  EXPECT_EQ(vantu::PrintXML(doc.doc, false), "<a><![CDATA[x\ny]]></a>\n");
  EXPECT_EQ(vantu::PrintXML(doc.doc, true), "<a><![CDATA[x\ny]]></a>\n");
}

TEST(Printers, LineBreaksSurviveBothPrinters)
{
  const auto library = vantu::test::Library();
  NodeInstance node(library->at("MoveTo"));
  // While parsing, tinyxml2 turns a raw CR LF pair, and a lone CR, into one LF. The values come
  // back unchanged only because the printer writes these characters as numeric references.
  node.port_values = {"line 1\r\nline 2", "\r", "{out}"};
  node.attributes[NodeAttribute::comment] = "multi\nline\n";
  for (bool indent : {false, true})
  {
    tinyxml2::XMLDocument doc;
    auto* element = doc.NewElement("x");
    doc.InsertEndChild(element);
    vantu::SaveNodeToXML(node, element, {});
    const std::string text = vantu::PrintXML(doc, indent);
    EXPECT_NE(text.find("goal=\"line 1&#13;&#10;line 2\""), std::string::npos) << text;
    EXPECT_NE(text.find("speed=\"&#13;\""), std::string::npos) << text;

    vantu::test::Document back(text);
    ASSERT_TRUE(back.ok);
    const auto read = vantu::ParseNodeInstance(back.first(), library);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ((*read)->port_values, node.port_values);
    EXPECT_EQ((*read)->attributes, node.attributes);
  }
}
