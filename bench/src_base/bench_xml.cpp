/*
 * Times three stages of handling one generated 10,000-node tree file: parsing the text with
 * tinyxml2, verifying and reading the trees, and writing trees and models back to text. The stages
 * share a single text, built on first use and kept for the run. Reading and writing work on a
 * document and model library prepared before their timed loops, so their figures leave the XML
 * parse out. The library has to be filled before the trees are read, because verification and tree
 * parsing both take it.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>
#include <tinyxml2.h>

#include "vantu2/xml_reader.h"
#include "vantu2/xml_verifier.h"
#include "vantu2/xml_writer.h"

namespace
{
constexpr int ModelCount = 40;
constexpr int SubTreeCount = 23;

// The generated model section declares no Sequence, Fallback or Inverter, so their models are
// entered here under the names the trees use. The first two take one or more children, Inverter
// exactly one.
std::shared_ptr<vantu::NodeModelLibrary> BuiltinLibrary()
{
  auto library = std::make_shared<vantu::NodeModelLibrary>();
  auto add = [&library](const char* name, BT::NodeType type, vantu::Range range) {
    auto model = std::make_shared<vantu::NodeModel>();
    model->name = name;
    model->type = type;
    model->num_children = range;
    model->options = vantu::NodeModel::Builtin;
    (*library)[name] = model;
  };
  add("Sequence", BT::NodeType::CONTROL, {1, vantu::Range::Unbounded});
  add("Fallback", BT::NodeType::CONTROL, {1, vantu::Range::Unbounded});
  add("Inverter", BT::NodeType::DECORATOR, {1, 1});
  return library;
}

// One block of ten nodes: compact and generic forms, ports, node attributes and a sub-tree.
void AppendBlock(std::string& xml, int i)
{
  // The shift by 7 keeps a and b on different models: block 35 uses Act35 and, from (35 + 7) % 40,
  // Act2. Both indexes stay below ModelCount, so the model section declares them. Doubled braces
  // in the format text come out as single ones.
  const int a = i % ModelCount;
  const int b = (i + 7) % ModelCount;
  xml += fmt::format(
    "      <Fallback name=\"block_{0}\">\n"
    "        <Sequence>\n"
    "          <Act{1} name=\"act_{0}\" goal=\"{{goal_{0}}}\" speed=\"0.{0}\" result=\"{{r}}\" _skipIf=\"x &gt; {0}\"/>\n"
    "          <Action ID=\"Act{2}\" goal=\"line one&#10;line two\" speed=\"1\"/>\n"
    "          <Inverter>\n"
    "            <Cond{1} value=\"{0}\"/>\n"
    "          </Inverter>\n"
    "          <Condition ID=\"Cond{2}\" value=\"{{v}}\" _description=\"check {0}\"/>\n"
    "        </Sequence>\n"
    "        <SubTree ID=\"Sub{3}\" target=\"{{goal_{0}}}\" extra=\"{0}\" _autoremap=\"true\"/>\n"
    "        <Act{2}/>\n"
    "        <Cond{2} value=\"x\"/>\n"
    "      </Fallback>\n",
    i, a, b, i % SubTreeCount);
}

// A format-4 file of 10,000 nodes: one main tree, small sub-trees and a model section.
std::string MakeFile()
{
  std::string xml = "<root BRNCR_format=\"4\" main_tree_to_execute=\"Main\">\n";
  xml += "  <BehaviorTree ID=\"Main\">\n    <Sequence>\n";
  // 1 root + 3 nodes per sub-tree tree + 10 per block.
  const int blocks = (10000 - 1 - 3 * SubTreeCount) / 10;
  // (10000 - 1 - 69) / 10 gives 993 blocks with no remainder, and 1 + 69 + 9930 is the 10000 that
  // BM_VerifyAndReadTrees expects. With 24 sub-trees the division would round down to 992 and the
  // file would hold only 9993 nodes.
  for (int i = 0; i < blocks; ++i)
  {
    AppendBlock(xml, i);
  }
  xml += "    </Sequence>\n  </BehaviorTree>\n";
  // Tree s uses Act and Cond number s, which have models as long as SubTreeCount does not exceed
  // ModelCount.
  for (int s = 0; s < SubTreeCount; ++s)
  {
    xml += fmt::format(
      "  <BehaviorTree ID=\"Sub{0}\">\n    <Sequence>\n      <Act{0} goal=\"{{target}}\"/>\n"
      "      <Cond{0} value=\"{{extra}}\"/>\n    </Sequence>\n  </BehaviorTree>\n",
      s);
  }
  xml += "  <TreeNodesModel>\n";
  for (int m = 0; m < ModelCount; ++m)
  {
    xml += fmt::format(
      "    <Action ID=\"Act{0}\" editable=\"true\">\n"
      "      <input_port name=\"goal\" type=\"Pose\">Where to go</input_port>\n"
      "      <input_port name=\"speed\" default=\"1.0\" type=\"double\"/>\n"
      "      <output_port name=\"result\"/>\n"
      "    </Action>\n"
      "    <Condition ID=\"Cond{0}\">\n      <input_port name=\"value\"/>\n    </Condition>\n",
      m);
  }
  for (int s = 0; s < SubTreeCount; ++s)
  {
    xml += fmt::format("    <SubTree ID=\"Sub{0}\">\n      <input_port name=\"target\"/>\n    </SubTree>\n", s);
  }
  xml += "  </TreeNodesModel>\n</root>\n";
  return xml;
}

const std::string& FileText()
{
  // The benchmarks first reach this before their timed loops, so generating the text is not
  // measured.
  static const std::string text = MakeFile();
  return text;
}

struct Loaded
{
  tinyxml2::XMLDocument doc{true, tinyxml2::PRESERVE_WHITESPACE};
  std::shared_ptr<vantu::NodeModelLibrary> library = BuiltinLibrary();
  std::vector<vantu::TreeInstance> trees;
};

void LoadModels(Loaded& loaded)
{
  loaded.doc.Parse(FileText().c_str(), FileText().size());
  const auto* models = loaded.doc.RootElement()->FirstChildElement("TreeNodesModel");
  // Adds 40 actions, 40 conditions and 23 sub-trees to the three built-in models; a repeated name
  // would replace the earlier entry.
  for (auto* element = models->FirstChildElement(); element; element = element->NextSiblingElement())
  {
    auto model = vantu::ParseNodeModel(*element);
    (*loaded.library)[(*model)->name] = *model;
  }
}

// Needs LoadModels to have run on the same object. Returns the node count over all trees, or 0 as
// soon as verification or one tree fails.
std::size_t ReadTrees(Loaded& loaded)
{
  const auto* root = loaded.doc.RootElement();
  if (!vantu::VerifyXML(root, loaded.library))
  {
    return 0;
  }
  // Without this, repeated iterations would pile up trees; freeing the previous ones is part of
  // the measured time.
  loaded.trees.clear();
  std::size_t nodes = 0;
  for (auto* element = root->FirstChildElement("BehaviorTree"); element;
       element = element->NextSiblingElement("BehaviorTree"))
  {
    auto tree = vantu::ParseBehaviorTree(loaded.library, element);
    if (!tree)
    {
      return 0;
    }
    tree->updateHash();
    nodes += tree->nodes.size();
    loaded.trees.push_back(std::move(*tree));
  }
  return nodes;
}

void BM_TinyXmlParse(benchmark::State& state)
{
  const std::string& text = FileText();
  for (auto _ : state)
  {
    // A new document per iteration, with the same whitespace setting as Loaded; its destruction is
    // timed too.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    benchmark::DoNotOptimize(doc.Parse(text.c_str(), text.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_VerifyAndReadTrees(benchmark::State& state)
{
  Loaded loaded;
  LoadModels(loaded);
  std::size_t nodes = 0;
  for (auto _ : state)
  {
    nodes = ReadTrees(loaded);
    benchmark::DoNotOptimize(nodes);
  }
  // A failed read returns 0 and so ends up here as well, instead of passing for a very fast run.
  if (nodes != 10000)
  {
    state.SkipWithError(fmt::format("read {} nodes instead of 10000", nodes).c_str());
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}

void BM_WriteAndPrint(benchmark::State& state)
{
  Loaded loaded;
  LoadModels(loaded);
  ReadTrees(loaded);
  std::size_t size = 0;
  for (auto _ : state)
  {
    tinyxml2::XMLDocument doc;
    auto* root = doc.NewElement("root");
    doc.InsertEndChild(root);
    root->SetAttribute("BRNCR_format", 4);
    for (const auto& tree : loaded.trees)
    {
      vantu::SaveTreeToXML(tree, root->InsertNewChildElement("BehaviorTree"), {});
    }
    vantu::SaveModelsToXML(*loaded.library, root->InsertNewChildElement("TreeNodesModel"));
    const std::string text = vantu::PrintXML(doc, true);
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes_out"] = static_cast<double>(size);
}
}  // namespace

BENCHMARK(BM_TinyXmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyAndReadTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAndPrint)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
