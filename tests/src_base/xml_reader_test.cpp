/*
 * XML snippets are fed to the three readers, for node models, single nodes and whole behavior
 * trees, and the results or exact error texts are compared. The single-node tests go through a
 * helper that parses the text and hands its first element to the reader, by default with a fresh
 * library from the fixture. Several results depend on the global format, which is set by a scope
 * object where a test needs a given one. The tests on uids also rely on the process-wide counter,
 * so they compare with a value drawn just before instead of fixed numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantu2/validators.h"
#include "vantu2/xml_reader.h"
#include "xml_fixture.h"

using vantu::NodeAttribute;
using vantu::NodeInstance;
using vantu::NodeModel;
using vantu::test::Document;
using vantu::test::FormatScope;

namespace
{
// Pass a library when models are to be compared by pointer, since the default builds a new one for
// each call. The document is destroyed on return, so the node must not refer to its text.
vantu::Expected<NodeInstance::Ptr> ReadNode(const std::string& xml,
                                            std::shared_ptr<vantu::NodeModelLibrary> library = vantu::test::Library())
{
  Document doc(xml);
  // ASSERT_TRUE cannot be used here because it returns without a value.
  EXPECT_TRUE(doc.ok) << xml;
  return vantu::ParseNodeInstance(doc.first(), std::move(library));
}

std::string ErrorOf(const vantu::Expected<NodeInstance::Ptr>& result)
{
  return result ? std::string() : result.error();
}

// Marks remapped ports with "(R)", so that one comparison covers names, order and which ports are
// remaps.
std::vector<std::string> PortsOf(const NodeModel& model)
{
  std::vector<std::string> names;
  for (const auto& port : model.ports)
  {
    names.push_back(port.name + (port.direction == BT::PortDirection::REMAP ? "(R)" : ""));
  }
  return names;
}
}  // namespace

// Sub-tree tags of the plus kind are refused in a model, though nodes may use them. In the Control
// row the first port is fine and the second lacks a name, so the error names the second one's tag.
TEST(ReadNodeModel, ErrorsAreExact)
{
  const std::vector<std::pair<std::string, std::string>> cases = {
    {R"(<Foo ID="x"/>)", "NodeType not recognized: Foo"},
    {R"(<SubTreePlus ID="x"/>)", "NodeType not recognized: SubTreePlus"},
    {R"(<Action/>)", "Mandatory attribute [ID] missing in Action"},
    {R"(<Control ID="C"><output_port name="ok"/><inout_port default="1"/></Control>)",
     "Mandatory attribute [name] missing in inout_port"},
    {"<Action ID=\"x\">", "Error parsing the XML:\n"},
    {"<!-- nothing -->", "Error parsing the XML:\nno element found"},
  };
  for (const auto& [xml, error] : cases)
  {
    const auto result = vantu::ParseNodeModel(xml);
    ASSERT_FALSE(result) << xml;
    // Only the start is compared, because the XML library adds its own details after the heading.
    EXPECT_TRUE(result.error().starts_with(error)) << xml << "\n" << result.error();
  }
  // Something has to follow the heading, so that the user sees the parser's reason.
  EXPECT_GT(vantu::ParseNodeModel("<Action ID=\"x\">").error().size(), std::string("Error parsing the XML:\n").size());
}

// The tag alone decides type and child range, and both spellings SubTree and Subtree are accepted.
// The editable flag needs exactly "true"; "True", "yes" and an empty value leave it off.
TEST(ReadNodeModel, TypesRangesAndOptions)
{
  struct Case
  {
    std::string xml;
    BT::NodeType type;
    vantu::Range range;
    bool editable;
  };
  const std::vector<Case> cases = {
    {R"(<Action ID="M" editable="true"/>)", BT::NodeType::ACTION, {0, 0}, true},
    {R"(<Condition ID="M" editable="True"/>)", BT::NodeType::CONDITION, {0, 0}, false},
    {R"(<Control ID="M" editable="yes"/>)", BT::NodeType::CONTROL, {1, 2147483647}, false},
    {R"(<Decorator ID="M" editable=""/>)", BT::NodeType::DECORATOR, {1, 1}, false},
    {R"(<SubTree ID="M"/>)", BT::NodeType::SUBTREE, {0, 1}, false},
    {R"(<Subtree ID="M" editable="true"/>)", BT::NodeType::SUBTREE, {0, 1}, true},
  };
  for (const Case& c : cases)
  {
    const auto model = vantu::ParseNodeModel(c.xml);
    ASSERT_TRUE(model) << c.xml;
    EXPECT_EQ((*model)->name, "M");
    EXPECT_EQ((*model)->type, c.type) << c.xml;
    EXPECT_EQ((*model)->num_children, c.range) << c.xml;
    // Compares the whole option value, so a stray extra option fails as well.
    EXPECT_EQ((*model)->options, c.editable ? NodeModel::Editable : NodeModel::NoOption) << c.xml;
  }
}

// Of the five ports, "9lives" starts with a digit and "name" is reserved, so both are dropped
// without an error and three remain in their order. The description element is not a port and is
// passed over.
TEST(ReadNodeModel, PortsInDocumentOrderDroppingBadNames)
{
  const auto model = vantu::ParseNodeModel(R"(<Action ID="Move" icon_name="go.svg">
    <input_port name="goal" type="Pose" default="0;0">Where to
go</input_port>
    <description>ignored</description>
    <output_port name="9lives"/>
    <output_port name="name"/>
    <output_port name="done"/>
    <inout_port name="_fullpath" default="x"/>
  </Action>)");
  ASSERT_TRUE(model) << model.error();
  EXPECT_EQ((*model)->icon_name, "go.svg");
  // Stops the test here if the list differs, as the lines below index into it.
  ASSERT_EQ(PortsOf(**model), (std::vector<std::string>{"goal", "done", "_fullpath"}));
  const auto& goal = (*model)->ports[0];
  EXPECT_EQ(goal.direction, BT::PortDirection::INPUT);
  EXPECT_EQ(goal.type_id, "Pose");
  EXPECT_EQ(goal.default_value, "0;0");
  EXPECT_EQ(goal.description, "Where to\ngo");
  EXPECT_EQ((*model)->ports[1].direction, BT::PortDirection::OUTPUT);
  EXPECT_EQ((*model)->ports[2].direction, BT::PortDirection::INOUT);
}

// A node can be written with its model name as the tag, with its type as the tag plus an ID, or
// with an unknown tag plus an ID. When an ID is present it picks the model, whatever the tag says.
TEST(ReadNode, CompactAndGenericFormsAgree)
{
  const auto library = vantu::test::Library();
  const auto compact = ReadNode(R"(<Sequence name="main"/>)", library);
  const auto generic = ReadNode(R"(<Control ID="Sequence" name="main"/>)", library);
  const auto byId = ReadNode(R"(<Whatever ID="Sequence" name="main"/>)", library);
  ASSERT_TRUE(compact && generic && byId);
  // These point at the shared pointers held in the results, so two dereferences reach the node
  // itself.
  for (const auto* node : {&*generic, &*byId})
  {
    EXPECT_EQ((**node).model, (*compact)->model);
    EXPECT_EQ((**node).instance_name, "main");
    // The hashes agree although the uids differ, so the uid must stay out of this hash.
    EXPECT_EQ(vantu::GetHash(**node, true), vantu::GetHash(**compact, true));
    EXPECT_NE((**node).uid, (*compact)->uid);
  }
  // Without a name attribute the instance takes the name of its model.
  EXPECT_EQ((*ReadNode("<Sequence/>"))->instance_name, "Sequence");
}

// The generic tags need an ID, while another tag without one is looked up as a model name. A
// failed lookup prints the whole element, children included. An attribute that matches no port is
// an error unless it starts with an underscore, as the last row shows.
TEST(ReadNode, ErrorsAreExact)
{
  const std::vector<std::pair<std::string, std::string>> cases = {
    {R"(<Action name="a"/>)", "Missing attribute ID"},
    {R"(<Decorator/>)", "Missing attribute ID"},
    {R"(<SubTree name="s"/>)", "Missing attribute ID"},
    {R"(<Subtree/>)", "Missing attribute ID"},
    {R"(<SubTreePlus/>)", "Missing attribute ID"},
    {R"(<Unknown a="1"/>)", "Not found in NodeModelLibrary: <Unknown a=\"1\"/>\n"},
    {R"(<Action ID="Nope"><Child/></Action>)",
     "Not found in NodeModelLibrary: <Action ID=\"Nope\">\n    <Child/>\n</Action>\n"},
    {R"(<MoveTo name="m" speed="2" colour="red"/>)",
     "Node 'm' contains port 'colour' in the XML that doesn't match a any of the ports in the model"},
    {R"(<MoveTo ID="MoveTo" goal="1"/>)", ""},
    {R"(<MoveTo _anything="1" _uid="5"/>)", ""},
  };
  for (const auto& [xml, error] : cases)
  {
    EXPECT_EQ(ErrorOf(ReadNode(xml)), error) << xml;
  }
}

TEST(ReadNode, ValuesDefaultsAndAttributes)
{
  const auto node = ReadNode(
    R"(<MoveTo goal="a&#10;b" result="x&amp;#10;y" _description="note" _skipIf="a" _while="b" _post="c" _autoremap="true" _fullpath="p" _other="z"/>)");
  ASSERT_TRUE(node) << node.error();
  // Values stand in the model's port order, and speed, absent from the XML, takes its default
  // "1.0". The result value is decoded twice: the XML parser turns "&amp;#10;" into "&#10;", and
  // the reader turns that into a line break.
  EXPECT_EQ((*node)->port_values, (std::vector<std::string>{"a\nb", "1.0", "x\ny"}));
  const std::map<NodeAttribute, std::string> expected = {
    {NodeAttribute::comment, "note"},      {NodeAttribute::pre_skipIf, "a"},
    {NodeAttribute::pre_whileDo, "b"},     {NodeAttribute::post_postScript, "c"},
    {NodeAttribute::sub_autoremap, "true"}, {NodeAttribute::sub_fullpath, "p"}};
  // Comparing the whole map also shows that the unknown "_other" was left out without an error.
  EXPECT_EQ((*node)->attributes, expected);
}

// Format 4 reads "_autoremap". Format 3 reads "__autoremap" on SubTreePlus and
// "__shared_blackboard" on the other tags tried here. A name that belongs to another format or tag
// is ignored and is not an error.
TEST(ReadNode, AutoremapNameFollowsFormat)
{
  struct Case
  {
    BT::BTFormat format;
    std::string xml;
    bool autoremap;
  };
  const std::vector<Case> cases = {
    {BT::BRNCR_4, R"(<MoveTo _autoremap="true"/>)", true},
    {BT::BRNCR_4, R"(<MoveTo __shared_blackboard="true"/>)", false},
    {BT::BRNCR_3, R"(<MoveTo _autoremap="true"/>)", false},
    {BT::BRNCR_3, R"(<MoveTo __shared_blackboard="true"/>)", true},
    {BT::BRNCR_3, R"(<MoveTo __autoremap="true"/>)", false},
    {BT::BRNCR_3, R"(<SubTreePlus ID="X" __autoremap="true"/>)", true},
    {BT::BRNCR_3, R"(<SubTreePlus ID="X" __shared_blackboard="true"/>)", false},
    {BT::BRNCR_3, R"(<SubTree ID="X" __shared_blackboard="true"/>)", true},
    {BT::BRNCR_4, R"(<SubTreePlus ID="X" __autoremap="true"/>)", false},
  };
  for (const Case& c : cases)
  {
    // Lives for one pass of the loop, so each row starts from the previous format again.
    FormatScope format(c.format);
    const auto node = ReadNode(c.xml);
    ASSERT_TRUE(node) << c.xml << node.error();
    EXPECT_EQ((*node)->attributes.contains(NodeAttribute::sub_autoremap), c.autoremap) << c.format << c.xml;
  }
}

// Leading blanks, a plus sign and trailing text are tolerated, so "12abc" gives 12. Negative
// numbers wrap around in 32 bits: -1 becomes 4294967295. Values below -2147483648 or above
// 4294967295, and text without digits, leave the node with its uid from the counter.
TEST(ReadNode, UidAttribute)
{
  const std::vector<std::pair<std::string, std::optional<vantu::UID>>> cases = {
    {"42", 42u},
    {"  7", 7u},
    {"+9", 9u},
    {"12abc", 12u},
    {"-1", 4294967295u},
    {"-2147483648", 2147483648u},
    {"4294967295", 4294967295u},
    {"4294967296", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999999", std::nullopt},
    {"abc", std::nullopt},
    {"", std::nullopt},
    {"-", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
  {
    // This call uses up one uid itself, so a node that keeps its counter value gets before + 1.
    const vantu::UID before = vantu::GetUID();
    const auto node = ReadNode("<AlwaysSuccess _uid=\"" + text + "\"/>");
    ASSERT_TRUE(node) << text;
    EXPECT_EQ((*node)->uid, expected.value_or(before + 1)) << text;
    // If a node with its own _uid had not drawn from the counter, this call would return exactly
    // before + 1.
    EXPECT_GT(vantu::GetUID(), before + 1) << "the counter advances regardless";
  }
}

// A sub-tree node may carry attributes that its model does not declare. They are added as remap
// ports after the declared ones, and their values follow in the same order.
TEST(ReadNode, SubTreeRemapsBecomeOwnPorts)
{
  const auto library = vantu::test::Library();
  const auto node = ReadNode(
    R"(<SubTree ID="Inspect" name="look" target="{t}" extra="{e}" _uid="77" _fullpath="a/b" _description="d" _skipIf="c" _other="x" __autoremap="true"/>)",
    library);
  ASSERT_TRUE(node) << node.error();
  const NodeModel& model = *(*node)->model;
  EXPECT_EQ(model.type, BT::NodeType::SUBTREE);
  EXPECT_EQ(model.name, "Inspect");
  // Only names that are valid port names become remaps; `_uid`, `_fullpath` and node attributes never do.
  EXPECT_EQ(PortsOf(model), (std::vector<std::string>{"target", "extra(R)", "_other(R)", "__autoremap(R)"}));
  EXPECT_EQ((*node)->port_values, (std::vector<std::string>{"{t}", "{e}", "x", "true"}));
  EXPECT_EQ((*node)->uid, 77u);
  EXPECT_EQ((*node)->instance_name, "look");
  EXPECT_EQ((*node)->attributes.at(NodeAttribute::sub_fullpath), "a/b");
  EXPECT_EQ((*node)->attributes.at(NodeAttribute::comment), "d");
  // The node has its own copy of the model. Adding the remaps to the library's model would make
  // them appear on all other uses of Inspect.
  EXPECT_NE((*node)->model, library->at("Inspect"));
  EXPECT_EQ(PortsOf(*library->at("Inspect")), (std::vector<std::string>{"target"}));

  // Unknown sub-tree: a bare editable model with only the remaps.
  const auto bare = ReadNode(R"(<SubTree ID="Elsewhere" goal="{g}"/>)");
  // A sub-tree missing from the library is not an error, unlike an action that is missing.
  ASSERT_TRUE(bare);
  EXPECT_EQ(PortsOf(*(*bare)->model), (std::vector<std::string>{"goal(R)"}));
  EXPECT_TRUE((*bare)->model->hasOption(NodeModel::Editable));
}

// The same text is read under both formats. In format 3 "__autoremap" becomes an attribute of the
// node and only "a" is a port; in format 4 it is an ordinary remap, which gives two ports, and the
// SubtreePlus option is not set.
TEST(ReadNode, SubTreePlusInFormatThree)
{
  {
    FormatScope format(BT::BRNCR_3);
    const auto node = ReadNode(R"(<SubTreePlus ID="X" __autoremap="true" a="1"/>)");
    ASSERT_TRUE(node);
    EXPECT_TRUE((*node)->model->hasOption(NodeModel::SubtreePlus));
    EXPECT_EQ((*node)->attributes.at(NodeAttribute::sub_autoremap), "true");
    EXPECT_EQ(PortsOf(*(*node)->model), (std::vector<std::string>{"a(R)"}));
  }
  {
    FormatScope format(BT::BRNCR_4);
    const auto node = ReadNode(R"(<SubTreePlus ID="X" __autoremap="true" a="1"/>)");
    ASSERT_TRUE(node);
    EXPECT_FALSE((*node)->model->hasOption(NodeModel::SubtreePlus));
    EXPECT_FALSE((*node)->attributes.contains(NodeAttribute::sub_autoremap));
    EXPECT_EQ(PortsOf(*(*node)->model), (std::vector<std::string>{"__autoremap(R)", "a(R)"}));
  }
}

// The child count is reported for the node that breaks it, at whatever depth: the Sequence holding
// an empty Inverter has its one child, so the message names the Inverter. A condition with a child
// and a sub-tree with two are accepted, although their ranges in the fixture are smaller.
TEST(ReadTree, ErrorsAreExact)
{
  const std::vector<std::pair<std::string, std::string>> cases = {
    {R"(<Tree ID="t"><Sequence/></Tree>)", "Function ParseBehaviorTree expectes tag <BehaviorTree>"},
    {R"(<BehaviorTree><Sequence/></BehaviorTree>)", "Tag <BehaviorTree> must have attribute [ID]"},
    {R"(<BehaviorTree ID="t"/>)", "The tree 't' has no root node"},
    {R"(<BehaviorTree ID="t"><Inverter name="inv"><AlwaysSuccess/><AlwaysSuccess/></Inverter></BehaviorTree>)",
     "The number of children (2) in 'inv' is not consistent with its model"},
    {R"(<BehaviorTree ID="t"><Sequence/></BehaviorTree>)",
     "The number of children (0) in 'Sequence' is not consistent with its model"},
    {R"(<BehaviorTree ID="t"><Sequence><Inverter/></Sequence></BehaviorTree>)",
     "The number of children (0) in 'Inverter' is not consistent with its model"},
    {R"(<BehaviorTree ID="t"><Sequence><AlwaysSuccess/><Bogus/></Sequence></BehaviorTree>)",
     "Not found in NodeModelLibrary: <Bogus/>\n"},
    {R"(<BehaviorTree ID="t"><IsReady><AlwaysSuccess/></IsReady></BehaviorTree>)", ""},
    {R"(<BehaviorTree ID="t"><Sequence><AlwaysSuccess/></Sequence></BehaviorTree>)", ""},
    {R"(<BehaviorTree ID="t"><SubTree ID="Inspect"><AlwaysSuccess/><AlwaysSuccess/></SubTree></BehaviorTree>)", ""},
  };
  for (const auto& [xml, error] : cases)
  {
    Document doc(xml);
    const auto tree = vantu::ParseBehaviorTree(vantu::test::Library(), doc.first());
    EXPECT_EQ(tree ? std::string() : tree.error(), error) << xml;
  }
  // A null element, as from a document without elements, must give the same error as a wrong tag.
  EXPECT_EQ(vantu::ParseBehaviorTree(vantu::test::Library(), nullptr).error(),
            "Function ParseBehaviorTree expectes tag <BehaviorTree>");
}

// Only the first element below the tree tag is the root, so the AlwaysSuccess beside the Sequence
// is left out. A parent comes before its children, which gives the indices 0 Sequence, 1 Inverter,
// 2 IsReady and 3 go.
TEST(ReadTree, NodesInPreOrderWithLinks)
{
  Document doc(R"(<BehaviorTree ID="Main" _fullpath="lib/Main">
    <Sequence>
      <Inverter><IsReady/></Inverter>
      <MoveTo name="go"/>
    </Sequence>
    <AlwaysSuccess/>
  </BehaviorTree>)");
  const auto library = vantu::test::Library();
  const auto tree = vantu::ParseBehaviorTree(library, doc.first());
  ASSERT_TRUE(tree) << tree.error();
  EXPECT_EQ(tree->tree_name, "Main");
  EXPECT_EQ(tree->tree_fullpath, "lib/Main");
  EXPECT_EQ(tree->models_library, library);
  // Parsing leaves the hash at zero.
  EXPECT_EQ(tree->hash, 0u);
  std::vector<std::string> names;
  for (const auto& node : tree->nodes)
  {
    names.push_back(node->instance_name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Sequence", "Inverter", "IsReady", "go"}));
  const auto& seq = tree->nodes[0];
  // The root is marked by NoUID in place of a parent's uid.
  EXPECT_EQ(seq->parent.uid, vantu::NoUID);
  ASSERT_EQ(seq->children.size(), 2u);
  EXPECT_EQ(seq->children[0].uid, tree->nodes[1]->uid);
  // The child link is a weak pointer, so it can be locked only while something else, here the node
  // list, keeps the child alive.
  EXPECT_EQ(seq->children[0].ptr.lock(), tree->nodes[1]);
  EXPECT_EQ(seq->children[1].ptr.lock(), tree->nodes[3]);
  EXPECT_EQ(tree->nodes[2]->parent.uid, tree->nodes[1]->uid);
  // The parent link carries only the uid and its pointer is not set. To go upwards, look the
  // parent up by uid.
  EXPECT_TRUE(tree->nodes[2]->parent.ptr.expired());
}

// Links must hold the uids given in the XML, 5 and 6, and not the ones first drawn from the
// counter. The Sequence needs at least one child, so the parse succeeds only if its child is still
// counted after the uids are replaced.
TEST(ReadTree, ChildCountUsesAssignedUids)
{
  Document doc(R"(<BehaviorTree ID="t"><Sequence _uid="5"><AlwaysSuccess _uid="6"/></Sequence></BehaviorTree>)");
  const auto tree = vantu::ParseBehaviorTree(vantu::test::Library(), doc.first());
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->nodes[1]->parent.uid, 5u);
  EXPECT_EQ(tree->nodes[0]->children[0].uid, 6u);
}
