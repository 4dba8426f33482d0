/*
 * Generates a project's XML in memory and times three operations of the data controller on it:
 * loading the whole project, applying a batch of node statuses, and looking nodes up by uid. The
 * load benchmark fills its own controller, while the other two share one project that is built on
 * first use and kept until exit. Their random inputs come from fixed seeds and are prepared before
 * the timed loops.
 */
#include <QByteArray>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "data_controller.h"

// A project of 50 trees of 1,000 nodes each: a root sequence over 111 fallbacks of 8 leaves.
namespace
{
constexpr int kTrees = 50;
constexpr int kGroups = 111;
constexpr int kLeaves = 8;

std::string projectXml()
{
  std::string xml = "<root BRNCR_format=\"4\">\n";
  for (int t = 0; t < kTrees; ++t)
  {
    xml += "<BehaviorTree ID=\"Tree" + std::to_string(t) + "\">\n<Sequence name=\"main\">\n";
    for (int g = 0; g < kGroups; ++g)
    {
      xml += "<Fallback name=\"group" + std::to_string(g) + "\">\n";
      for (int l = 0; l < kLeaves; ++l)
      {
        // Even leaves are scripts and odd ones sleeps, so the 8 leaves of a fallback split 4 and
        // 4.
        xml += l % 2 == 0 ? "<Script code=\"x := " + std::to_string(l) + "\"/>\n" : "<Sleep msec=\"10\"/>\n";
      }
      xml += "</Fallback>\n";
    }
    xml += "</Sequence>\n</BehaviorTree>\n";
  }
  return xml + "</root>\n";
}

bool loadProject(DataController& controller, const QByteArray& xml)
{
  // The document owns the elements, so it has to outlive root.
  tinyxml2::XMLDocument doc;
  const tinyxml2::XMLElement* root = controller.parseXMLData(xml, doc);
  DataController::TreeMap trees;
  if (root == nullptr || !controller.getTreesFromXml(root, trees))
  {
    return false;
  }
  // Insertion starts only after the XML has been read successfully, so a failed read inserts no
  // tree.
  for (auto it = trees.cbegin(); it != trees.cend(); ++it)
  {
    controller.insertTree(TreeID{"/bench/project.xml", it.key()}, it.value());
  }
  return true;
}

struct Project
{
  DataController controller{nullptr};
  std::vector<vantu::UID> uids;

  Project()
  {
    controller.init();
    if (!loadProject(controller, QByteArray::fromStdString(projectXml())))
    {
      qFatal("the benchmark project does not load");
    }
    for (const auto& [id, tree] : controller.trees())
    {
      for (const auto& node : tree->nodes)
      {
        uids.push_back(node->uid);
      }
    }
  }
};

Project& project()
{
  static Project instance;
  return instance;
}

void BM_LoadProjectFromXml(benchmark::State& state)
{
  const QByteArray xml = QByteArray::fromStdString(projectXml());
  DataController controller(nullptr);
  controller.init();
  for (auto _ : state)
  {
    // Emptying the controller is part of the measured time.
    controller.instance().clear();
    if (!loadProject(controller, xml))
    {
      state.SkipWithError("the project did not load");
      break;
    }
  }
  // 50 * (1 + 111 * 9) = 50,000, computed from the constants rather than counted after loading.
  state.counters["nodes"] = static_cast<double>(kTrees * (1 + kGroups * (1 + kLeaves)));
}
BENCHMARK(BM_LoadProjectFromXml)->Unit(benchmark::kMillisecond);

void BM_OnStatusChange(benchmark::State& state)
{
  Project& p = project();
  std::mt19937 random(7);
  std::vector<BT::NodeStatusMap> maps(8);
  for (auto& map : maps)
  {
    // A repeated key leaves the map's size unchanged, so the loop draws until 1,000 distinct
    // 16-bit keys are in; the status is 1, 2 or 3, never 0.
    while (map.size() < 1000)
    {
      map.emplace(static_cast<std::uint16_t>(p.uids[random() % p.uids.size()] & 0xFFFFu),
                  static_cast<BT::NodeStatus>(1 + random() % 3));
    }
  }
  std::size_t next = 0;
  for (auto _ : state)
  {
    // Cycling through the 8 maps gives successive calls different batches.
    p.controller.instance().onStatusChange(maps[next++ % maps.size()]);
  }
  state.counters["nodes"] = static_cast<double>(p.uids.size());
}
BENCHMARK(BM_OnStatusChange)->Unit(benchmark::kMicrosecond);

void BM_GetNodeWithUID(benchmark::State& state)
{
  Project& p = project();
  std::mt19937 random(11);
  std::vector<vantu::UID> lookups(100000);
  for (auto& uid : lookups)
  {
    uid = p.uids[random() % p.uids.size()];
  }
  for (auto _ : state)
  {
    std::size_t found = 0;
    for (vantu::UID uid : lookups)
    {
      found += p.controller.instance().getNodeWithUID(uid).has_value();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lookups.size()));
}
BENCHMARK(BM_GetNodeWithUID)->Unit(benchmark::kMillisecond);
}  // namespace
