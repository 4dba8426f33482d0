/*
 * Feeds small XML texts to vantu::VerifyXML and compares its verdict, line number included, with
 * the expected message. Verify() parses one text, hands the root element and the test library to
 * the verifier and flattens the result into a string, in which an empty string means acceptance.
 * One table can therefore mix valid and invalid documents, and a second test passes null for the
 * root and for the library.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantu2/xml_verifier.h"
#include "xml_fixture.h"

using vantu::test::Document;

namespace
{
// A text that fails to parse is reported together with its source, but EXPECT_TRUE lets the call
// go on. The error is read only when the result tests false.
std::string Verify(const std::string& xml)
{
  Document doc(xml);
  EXPECT_TRUE(doc.ok) << xml;
  const auto result = vantu::VerifyXML(doc.doc.RootElement(), vantu::test::Library());
  return result ? std::string() : result.error();
}
}  // namespace

TEST(VerifyXML, MessagesWithLineNumbers)
{
  const std::vector<std::pair<std::string, std::string>> cases = {
    {"<Root/>", "The XML must have a root node called <root>"},
    {"<root>\n<TreeNodesModel/>\n\n<TreeNodesModel/>\n</root>",
     "Error at line 4:\nXML should have contain only one node called <TreeNodesModel>"},
    {"<root>\n<TreeNodesModel>\n<Action ID=\"a\"/>\n<Action/>\n</TreeNodesModel>\n</root>",
     "Error at line 4:\nThe attribute [ID] is mandatory"},
    {"<root>\n<TreeNodesModel>\n<Other/>\n<SubTreePlus/>\n</TreeNodesModel>\n</root>", ""},
    {"<root>\n<BehaviorTree ID=\"t\">\n<AlwaysSuccess/>\n<AlwaysSuccess/>\n</BehaviorTree>\n</root>",
     "Error at line 2:\nThe node <BehaviorTree> must have exactly 1 child"},
    {"<root>\n<BehaviorTree ID=\"t\"/>\n</root>", "Error at line 2:\nThe node <BehaviorTree> must have exactly 1 child"},
    {"<root><BehaviorTree ID=\"t\">\n<Inverter>\n<AlwaysSuccess/><AlwaysSuccess/>\n</Inverter></BehaviorTree></root>",
     "Error at line 2:\nA Decorator node must have exactly 1 child"},
    {"<root><BehaviorTree ID=\"t\"><Invertr><A/><B/></Invertr></BehaviorTree></root>", ""},
    {"<root><BehaviorTree ID=\"t\"><Decorator ID=\"x\"/></BehaviorTree></root>",
     "Error at line 1:\nA Decorator node must have exactly 1 child"},
    {"<root><BehaviorTree ID=\"t\">\n\n<Control ID=\"Sequence\"/></BehaviorTree></root>",
     "Error at line 3:\nA Control node must have at least 1 child"},
    {"<root><BehaviorTree ID=\"t\"><Sequence/></BehaviorTree></root>",
     "Error at line 1:\nA Control node must have at least 1 child"},
    {"<root><BehaviorTree ID=\"t\"><MoveTo><x/></MoveTo></BehaviorTree></root>",
     "Error at line 1:\nAn Action node must not have any child"},
    {"<root><BehaviorTree ID=\"t\"><Action ID=\"Sequence\"><x/></Action></BehaviorTree></root>",
     "Error at line 1:\nAn Action node must not have any child"},
    {"<root><BehaviorTree ID=\"t\"><IsReady><x/></IsReady></BehaviorTree></root>",
     "Error at line 1:\nA Condition node must not have any child"},
    {"<root><BehaviorTree ID=\"t\"><Action/></BehaviorTree></root>",
     "Error at line 1:\nWhen using <Action>, the attribute [ID] is mandatory"},
    {"<root><BehaviorTree ID=\"t\"><SubTree><remap/></SubTree></BehaviorTree></root>",
     "Error at line 1:\nWhen using <SubTree>, the attribute [ID] is mandatory"},
    {"<root><BehaviorTree ID=\"t\"><SubTree ID=\"s\"><remap/></SubTree></BehaviorTree></root>",
     "Error at line 1:\n<remap> was deprecated"},
    {"<root><BehaviorTree ID=\"t\"><SubTreePlus ID=\"s\"><x/><remap/></SubTreePlus></BehaviorTree></root>",
     "Error at line 1:\n<SubTree> should not have any child"},
    {"<root><BehaviorTree ID=\"t\"><Subtree ID=\"s\"><x/></Subtree></BehaviorTree></root>", ""},
    // A node's "ID" names its model, but a tree's names none and a sub-tree's gets its own.
    {"<root><BehaviorTree ID=\"t\"><Sequence ID=\"MoveTo\"><x/></Sequence></BehaviorTree></root>",
     "Error at line 1:\nAn Action node must not have any child"},
    {"<root><BehaviorTree ID=\"t\"><Sequence ID=\"Unknown\"/></BehaviorTree></root>", ""},
    {"<root><BehaviorTree ID=\"MoveTo\"><AlwaysSuccess/></BehaviorTree></root>", ""},
    {"<root><BehaviorTree ID=\"t\"><SubTree ID=\"MoveTo\"><x/></SubTree></BehaviorTree></root>",
     "Error at line 1:\n<SubTree> should not have any child"},
    {"<root><BehaviorTree ID=\"t\"><SubTreePlus/></BehaviorTree></root>", ""},
    {"<root>\n<BehaviorTree ID=\"a\"><Sequence/></BehaviorTree>\n<BehaviorTree ID=\"b\"><Inverter/></BehaviorTree>\n</root>",
     "Error at line 2:\nA Control node must have at least 1 child"},
    {"<root>\n<BehaviorTree ID=\"a\"><Sequence><AlwaysSuccess/></Sequence></BehaviorTree>\n"
     "<BehaviorTree ID=\"b\"><Inverter/></BehaviorTree>\n</root>",
     "Error at line 3:\nA Decorator node must have exactly 1 child"},
    {"<root><include path=\"x\"/><!-- c --><BehaviorTree ID=\"a\"><Sequence><AlwaysSuccess/></Sequence>"
     "</BehaviorTree></root>",
     ""},
  };
  // On failure the XML text is streamed along, which is what tells the cases apart.
  for (const auto& [xml, error] : cases)
  {
    EXPECT_EQ(Verify(xml), error) << xml;
  }
}

TEST(VerifyXML, NullRootAndNoLibrary)
{
  // A null root gives the same message as a root with the wrong name, without a line prefix.
  EXPECT_EQ(vantu::VerifyXML(nullptr, vantu::test::Library()).error(), "The XML must have a root node called <root>");
  Document doc("<root><BehaviorTree ID=\"t\"><Sequence/></BehaviorTree></root>");
  // An empty Sequence breaks the rule for Control nodes when the library is given, as the table
  // shows. With a null library the same tree is accepted, because there is no model to tell the
  // type of the tag.
  EXPECT_TRUE(vantu::VerifyXML(doc.doc.RootElement(), nullptr));
}
