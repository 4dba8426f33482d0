/*
 * Checks that XML trees and node models survive being read, written and read again. Load() parses
 * a text, adds its models to the library, verifies the document against it, then parses each tree
 * and computes its hash. Write() turns the result back into text, and the tests compare the first
 * and second written texts along with the tree hashes. A FormatScope is created before each load
 * and write, since what is written depends on the format in force. Documents that the verifier
 * refuses are checked by their exact error text instead.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "vantu2/xml_reader.h"
#include "vantu2/xml_verifier.h"
#include "vantu2/xml_writer.h"
#include "xml_fixture.h"

using vantu::test::FormatScope;

namespace
{
// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// string, which the round-trip test checks for.
std::string ReadFile(const std::string& name)
{
  std::ifstream in(std::string(VANTU_TEST_DATA_DIR) + "/xml/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the data facade keeps of a file: its models and trees.
struct Loaded
{
  std::shared_ptr<vantu::NodeModelLibrary> library = vantu::test::Library();
  std::vector<vantu::TreeInstance> trees;
};

// The file's models join the library, and the document is verified against it.
vantu::Valid LoadModelsAndVerify(const tinyxml2::XMLElement& root, vantu::NodeModelLibrary& library)
{
  // The models section is optional. Its entries must be in the library before verification,
  // because the trees may use nodes declared there.
  if (const auto* models = root.FirstChildElement("TreeNodesModel"))
  {
    for (auto* element = models->FirstChildElement(); element; element = element->NextSiblingElement())
    {
      auto model = vantu::ParseNodeModel(*element);
      EXPECT_TRUE(model) << model.error();
      if (model)
      {
        // A model from the file replaces a library entry of the same name.
        library[(*model)->name] = *model;
      }
    }
  }
  // VerifyXML takes shared ownership, but only a reference is at hand, so it is given a copy made
  // after the file's models were added.
  return vantu::VerifyXML(&root, std::make_shared<vantu::NodeModelLibrary>(library));
}

Loaded Load(const std::string& text)
{
  Loaded loaded;
  vantu::test::Document doc(text);
  EXPECT_TRUE(doc.ok);
  const auto* root = doc.doc.RootElement();
  // Without a root element there is nothing to dereference below; the failure is recorded and the
  // empty result returned.
  if (!root)
  {
    return loaded;
  }
  const auto verified = LoadModelsAndVerify(*root, *loaded.library);
  // EXPECT is used because the fatal ASSERT macros need a function returning void. A refused
  // document is therefore still parsed, and the error text is read only when the check fails.
  EXPECT_TRUE(verified) << verified.error();
  for (auto* element = root->FirstChildElement("BehaviorTree"); element;
       element = element->NextSiblingElement("BehaviorTree"))
  {
    auto tree = vantu::ParseBehaviorTree(loaded.library, element);
    EXPECT_TRUE(tree) << tree.error();
    if (tree)
    {
      // The hash is computed before the tree is moved into the list, since the tests compare the
      // stored hashes directly.
      tree->updateHash();
      loaded.trees.push_back(std::move(*tree));
    }
  }
  return loaded;
}

std::string Write(const Loaded& loaded, const vantu::SaveXMLParams& params, bool indent)
{
  tinyxml2::XMLDocument doc;
  auto* root = doc.NewElement("root");
  doc.InsertEndChild(root);
  root->SetAttribute("BRNCR_format", static_cast<int>(vantu::BTFormat));
  for (const auto& tree : loaded.trees)
  {
    vantu::SaveTreeToXML(tree, root->InsertNewChildElement("BehaviorTree"), params);
  }
  vantu::SaveModelsToXML(*loaded.library, root->InsertNewChildElement("TreeNodesModel"));
  return vantu::PrintXML(doc, indent);
}
}  // namespace

TEST(RoundTrip, ReadWriteReadWriteIsByteIdentical)
{
  const std::vector<vantu::SaveXMLParams> paramSets = {
    {false, false, false}, {false, true, false}, {false, false, true}, {true, false, false}, {true, true, true}};
  for (const char* file : {"format4.xml", "format3.xml"})
  {
    const std::string source = ReadFile(file);
    ASSERT_FALSE(source.empty()) << file;
    // Each file is also written in the other format, so neither the syntax nor the stored format
    // number has to match the source. Two files, two formats, five parameter sets and two indent
    // modes make 40 runs.
    for (BT::BTFormat format : {BT::BRNCR_4, BT::BRNCR_3})
    {
      FormatScope scope(format);
      for (const auto& params : paramSets)
      {
        for (bool indent : {true, false})
        {
          const std::string where = fmt::format("{} in format {}, uid {} old syntax {} omit {} indent {}", file,
                                                static_cast<int>(format), params.add_uid, params.vantu1_syntax,
                                                params.omit_empty, indent);
          // The source text itself is not compared, as its layout may differ from the writer's.
          // What must be stable is the written text: reading it and writing it again changes no
          // byte.
          const Loaded first = Load(source);
          const std::string once = Write(first, params, indent);
          const Loaded second = Load(once);
          const std::string twice = Write(second, params, indent);
          EXPECT_EQ(once, twice) << where;
          // Fatal, because the loops below index second.trees with positions from first.trees.
          ASSERT_EQ(first.trees.size(), second.trees.size()) << where;
          // The hash comparison is skipped with omit_empty; the texts above must match even then.
          for (std::size_t i = 0; i < first.trees.size() && !params.omit_empty; ++i)
          {
            EXPECT_EQ(first.trees[i].hash, second.trees[i].hash) << where << " tree " << i;
          }
          // Uids are compared by node position, and only when they were written to the file.
          if (params.add_uid)
          {
            for (std::size_t i = 0; i < first.trees.size(); ++i)
            {
              for (std::size_t n = 0; n < first.trees[i].nodes.size(); ++n)
              {
                EXPECT_EQ(first.trees[i].nodes[n]->uid, second.trees[i].nodes[n]->uid) << where;
              }
            }
          }
        }
      }
    }
  }
}

TEST(RoundTrip, WrittenFilesKeepWhatMatters)
{
  {
    FormatScope scope(BT::BRNCR_4);
    const std::string text = Write(Load(ReadFile("format4.xml")), {}, true);
    // Line breaks inside attributes must appear as &#10;, because an XML reader turns a raw line
    // break in an attribute into a space.
    for (const char* part :
         {"<Sequence name=\"mission\"\n              _description=\"Top level&#10;of the mission\">",
          "<Say text=\"first line&#10;second line&#10;\"/>",
          "<SubTree ID=\"Inspect\"\n                 target=\"{target}\"\n                 found=\"{found}\"\n"
          "                 mode=\"fast\"\n                 _autoremap=\"true\"\n"
          "                 _fullpath=\"Main/Inspect::3\"/>",
          "<Check what=\"a &amp; b\"/>", "<Action ID=\"Say\"\n            editable=\"true\"\n"
                                          "            icon_name=\"speech.svg\">"})
    {
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
    EXPECT_EQ(text.find("_uid"), std::string::npos) << text;
    // Cut down to the models section, since the trees may mention "Dock" as well. If the section
    // were absent, substr would throw on npos.
    const std::string models = text.substr(text.find("<TreeNodesModel>"));
    EXPECT_EQ(models.find("Dock"), std::string::npos) << "a sub-tree model with only remaps is not written";
    EXPECT_NE(models.find("<SubTree ID=\"Inspect\">"), std::string::npos) << models;
  }
  {
    FormatScope scope(BT::BRNCR_3);
    const std::string text = Write(Load(ReadFile("format3.xml")), {}, false);
    // Format 3 tells SubTreePlus from SubTree by element name and uses two leading underscores,
    // where format 4 writes SubTree with _autoremap. An empty station value is kept by the default
    // parameters.
    for (const char* part : {"<SubTreePlus ID=\"Inspect\" target=\"{goal}\" __autoremap=\"true\"/>",
                             "<SubTree ID=\"Dock\" station=\"{home}\" __shared_blackboard=\"true\"/>",
                             "<SubTreePlus ID=\"Dock\" name=\"plain plus\" station=\"\"/>"})
    {
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
  }
}

// Each of these once opened but came back changed after a save, or could not be reopened: what
// the verifier lets through must read back as it was written.
TEST(RoundTrip, WhatVerifiesReopensUnchangedAndTheRestIsRefused)
{
  struct Case
  {
    const char* what;
    std::string tree;
    std::string models;
    std::string refusal;  // empty: the document verifies and must round-trip
  };
  // Carriage returns are given as &#13; because a raw one is read as a line feed. In the later
  // rows the ID decides what a built-in element is: Sequence with ID "Fallback" is accepted with a
  // child, but with ID "AlwaysSuccess" it counts as an action and may have none.
  const Case cases[] = {
    {"carriage return in a port value", R"(<MoveTo goal="a&#13;b" speed="&#13;"/>)", "", ""},
    {"carriage return and line feed in a node attribute", R"(<IsReady _description="one&#13;&#10;two&#13;"/>)", "",
     ""},
    {"carriage returns in a model's type, default and description", "<Speak/>",
     R"(<Action ID="Speak"><input_port name="text" type="a&#13;b" default="c&#13;d">e&#13;f</input_port></Action>)",
     ""},
    {"user models named like the reader's own elements",
     R"(<Sequence><Action ID="Action"/><Condition ID="SubTree"/><Action ID="Decorator"/></Sequence>)",
     R"(<Action ID="Action"/><Condition ID="SubTree"/><Action ID="Decorator"/>)", ""},
    {"compact element whose ID names another control", R"(<Sequence ID="Fallback"><IsReady/></Sequence>)", "", ""},
    {"compact element whose ID names an action", R"(<Sequence ID="AlwaysSuccess"><IsReady/></Sequence>)", "",
     "Error at line 1:\nAn Action node must not have any child"},
    {"generic control whose ID names an action", R"(<Control ID="AlwaysSuccess"><IsReady/></Control>)", "",
     "Error at line 1:\nAn Action node must not have any child"},
    {"compact control whose ID names a decorator", R"(<Sequence ID="Inverter"><IsReady/><IsReady/></Sequence>)", "",
     "Error at line 1:\nA Decorator node must have exactly 1 child"},
  };
  FormatScope scope(BT::BRNCR_4);
  for (const Case& c : cases)
  {
    const std::string source = R"(<root BRNCR_format="4"><BehaviorTree ID="T">)" + c.tree +
                               "</BehaviorTree><TreeNodesModel>" + c.models + "</TreeNodesModel></root>";
    if (!c.refusal.empty())
    {
      vantu::test::Document doc(source);
      auto library = vantu::test::Library();
      // Load() would record a failure for a refused document, so this path calls the verifying
      // step directly.
      const auto verified = LoadModelsAndVerify(*doc.doc.RootElement(), *library);
      ASSERT_FALSE(verified) << c.what;
      EXPECT_EQ(verified.error(), c.refusal) << c.what;
      continue;
    }
    for (bool indent : {true, false})
    {
      const Loaded first = Load(source);
      const std::string once = Write(first, {}, indent);
      const Loaded second = Load(once);
      const std::string twice = Write(second, {}, indent);
      EXPECT_EQ(once, twice) << c.what;
      ASSERT_EQ(first.trees.size(), 1u) << c.what;
      // Fatal, so that a written text that cannot be reopened stops here before trees[0] is read.
      ASSERT_EQ(second.trees.size(), 1u) << c.what << "\n" << once;
      EXPECT_EQ(first.trees[0].hash, second.trees[0].hash) << c.what << "\n" << once;
    }
  }
}
