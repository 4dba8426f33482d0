#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/file_hierarchy.h"
#include "editor/project_port_values.h"
#include "editor/tree_file_reader.h"
#include "editor/tree_file_writer.h"
#include "view_controller.h"

// A project of 20 files, each with 5 trees of 100 nodes: a root sequence over 11 fallbacks of
// 8 leaves, whose ports hold literals and blackboard references. The first tree of each file
// calls the others as sub-trees.
namespace
{
constexpr int kFiles = 20;
constexpr int kTreesPerFile = 5;
constexpr int kGroups = 11;
constexpr int kLeaves = 8;

std::string fileXml(int file)
{
  std::string xml = "<root BRNCR_format=\"4\">\n";
  for (int t = 0; t < kTreesPerFile; ++t)
  {
    const std::string name = fmt::format("F{}T{}", file, t);
    xml += "<BehaviorTree ID=\"" + name + "\">\n<Sequence>\n";
    for (int g = 0; g < kGroups; ++g)
    {
      xml += "<Fallback>\n";
      for (int l = 0; l < kLeaves; ++l)
      {
        if (t == 0 && g == 0 && l > 0 && l < kTreesPerFile)
        {
          xml += "<SubTree ID=\"F" + std::to_string(file) + "T" + std::to_string(l) + "\"/>\n";
        }
        else if (l % 2 == 0)
        {
          xml += "<Script code=\"x := " + std::to_string(g * kLeaves + l) + "\"/>\n";
        }
        else
        {
          xml += "<SetBlackboard value=\"" + std::to_string(l) + "\" output_key=\"{key_" + std::to_string(g) + "}\"/>\n";
        }
      }
      xml += "</Fallback>\n";
    }
    xml += "</Sequence>\n</BehaviorTree>\n";
  }
  return xml + "</root>\n";
}

struct ProjectFiles
{
  QTemporaryDir dir;
  std::vector<QString> paths;

  ProjectFiles()
  {
    for (int f = 0; f < kFiles; ++f)
    {
      const QString path = dir.filePath(QStringLiteral("file%1.xml").arg(f));
      QFile file(path);
      file.open(QIODevice::WriteOnly);
      file.write(QByteArray::fromStdString(fileXml(f)));
      paths.push_back(path);
    }
  }
};

ProjectFiles& files()
{
  static ProjectFiles project;
  return project;
}

// The main tree of each file, which opening the file shows.
TreeID mainTree(int file)
{
  return TreeID{files().paths[file], QStringLiteral("F%1T0").arg(file)};
}

// The editor as the main window holds it, with the canvases' split area inside `host`.
struct Editor
{
  QWidget host;
  DataController data{nullptr};
  std::unique_ptr<ViewController> views;
  std::unique_ptr<EditorMode> mode;
  std::unique_ptr<QWidget> panel;
  std::unique_ptr<QWidget> welcome;

  Editor()
  {
    data.init();
    views = std::make_unique<ViewController>(&data, &host);
    mode = std::make_unique<EditorMode>(&data, views.get(), nullptr);
    panel.reset(mode->leftPanel());
    welcome.reset(mode->welcomeWidget());
    mode->prepareToShow();
    host.resize(1200, 800);
  }
  ~Editor()
  {
    panel.reset();
    welcome.reset();
    mode.reset();
    views.reset();
  }
};

// The baseline of opening: the facade's own load of every file and a canvas of its main tree.
void BM_FacadeLoadWithMainCanvases(benchmark::State& state)
{
  for (auto _ : state)
  {
    state.PauseTiming();
    auto editor = std::make_unique<Editor>();
    state.ResumeTiming();
    for (int f = 0; f < kFiles; ++f)
    {
      tinyxml2::XMLDocument doc;
      const tinyxml2::XMLElement* root = editor->data.openXMLFile(files().paths[f], doc);
      DataController::TreeMap trees;
      if (root == nullptr || !editor->data.getTreesFromXml(root, trees))
      {
        state.SkipWithError("load failed");
        return;
      }
      for (auto it = trees.cbegin(); it != trees.cend(); ++it)
      {
        editor->data.insertTree(TreeID{files().paths[f], it.key()}, it.value());
      }
      editor->views->onTreeShowRequested(mainTree(f));
    }
    QCoreApplication::processEvents();
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FacadeLoadWithMainCanvases)->Unit(benchmark::kMillisecond);

// Opening every file through the editor: change tracking, panel, completions, hierarchy checks,
// and the canvas of each file's main tree, fitted once the events have run.
void BM_EditorModeOpen(benchmark::State& state)
{
  for (auto _ : state)
  {
    state.PauseTiming();
    auto editor = std::make_unique<Editor>();
    state.ResumeTiming();
    for (int f = 0; f < kFiles; ++f)
    {
      if (!editor->mode->openFile(files().paths[f]))
      {
        state.SkipWithError("open failed");
        return;
      }
    }
    QCoreApplication::processEvents();
    if (editor->views->currentTreeId() != mainTree(kFiles - 1))
    {
      state.SkipWithError("main tree not shown");
      return;
    }
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EditorModeOpen)->Unit(benchmark::kMillisecond);

// Saving every file of the opened project in place through the editor.
void BM_EditorModeSave(benchmark::State& state)
{
  QTemporaryDir copies;
  std::vector<QString> paths;
  for (int f = 0; f < kFiles; ++f)
  {
    paths.push_back(copies.filePath(QFileInfo(files().paths[f]).fileName()));
    QFile::copy(files().paths[f], paths.back());
  }
  Editor editor;
  for (const QString& path : paths)
  {
    if (!editor.mode->openFile(path))
    {
      state.SkipWithError("open failed");
      return;
    }
  }
  for (auto _ : state)
  {
    for (const QString& path : paths)
    {
      if (!editor.mode->saveTreeFile(path, path, false))
      {
        state.SkipWithError("save failed");
        return;
      }
    }
  }
}
BENCHMARK(BM_EditorModeSave)->Unit(benchmark::kMillisecond);

// What the data facade does on its own: open, verify and parse each file, store its trees.
void BM_FacadeLoad(benchmark::State& state)
{
  for (auto _ : state)
  {
    DataController controller(nullptr);
    controller.init();
    for (const QString& path : files().paths)
    {
      tinyxml2::XMLDocument doc;
      const tinyxml2::XMLElement* root = controller.openXMLFile(path, doc);
      DataController::TreeMap trees;
      if (root == nullptr || !controller.getTreesFromXml(root, trees))
      {
        state.SkipWithError("load failed");
        return;
      }
      for (auto it = trees.cbegin(); it != trees.cend(); ++it)
      {
        controller.insertTree(TreeID{path, it.key()}, it.value());
      }
    }
  }
}
BENCHMARK(BM_FacadeLoad)->Unit(benchmark::kMillisecond);

// The editor's read of the same files: the file layout, storing with fresh hashes, the port
// values of every tree, one completion rebuild per file and the hierarchy check of each file.
void BM_EditorOpen(benchmark::State& state)
{
  for (auto _ : state)
  {
    DataController controller(nullptr);
    controller.init();
    ProjectPortValues values;
    for (const QString& path : files().paths)
    {
      auto contents = ReadTreeFile(controller, path);
      if (!contents)
      {
        state.SkipWithError("read failed");
        return;
      }
      for (auto it = contents->trees.cbegin(); it != contents->trees.cend(); ++it)
      {
        const TreeID id{contents->filePath, it.key()};
        controller.insertTree(id, it.value());
        it.value()->updateHash();
        values.update(id, it.value().get());
      }
      values.publish();
      const auto analysis = vantu::analyzeTreeHierarchy(FileSubtreeReferences(controller.trees(), path, nullptr));
      benchmark::DoNotOptimize(ChooseMainTree(contents->mainTreeAttribute, controller.getTreenamesByFile(path), analysis));
    }
  }
}
BENCHMARK(BM_EditorOpen)->Unit(benchmark::kMillisecond);

void BM_EditorSave(benchmark::State& state)
{
  DataController controller(nullptr);
  controller.init();
  for (const QString& path : files().paths)
  {
    const auto contents = ReadTreeFile(controller, path);
    if (!contents)
    {
      state.SkipWithError("read failed");
      return;
    }
    for (auto it = contents->trees.cbegin(); it != contents->trees.cend(); ++it)
    {
      controller.insertTree(TreeID{path, it.key()}, it.value());
    }
  }
  QTemporaryDir out;
  const TreeFileWriteSettings settings;
  for (auto _ : state)
  {
    for (int f = 0; f < kFiles; ++f)
    {
      const auto xml = TreeFileToXML(controller.trees(), files().paths[f], {BT::BRNCR_4, "", {}}, settings);
      if (!xml || !WriteFileAtomically(out.filePath(QStringLiteral("out%1.xml").arg(f)), *xml))
      {
        state.SkipWithError("save failed");
        return;
      }
    }
  }
}
BENCHMARK(BM_EditorSave)->Unit(benchmark::kMillisecond);

// The completion list over N trees of 100 nodes with distinct values: linear in the values.
void BM_CompletionRebuild(benchmark::State& state)
{
  DataController controller(nullptr);
  controller.init();
  ProjectPortValues values;
  const auto contents = ReadTreeFile(controller, files().paths.front());
  const auto& model = *contents->trees.first();
  for (int t = 0; t < state.range(0); ++t)
  {
    auto tree = std::make_shared<vantu::TreeInstance>(model);
    for (auto& node : tree->nodes)
    {
      node = std::make_shared<vantu::NodeInstance>(*node);
      for (auto& value : node->port_values)
      {
        value += fmt::format("_{}", t);
      }
    }
    values.update(TreeID{"/bench.xml", QString::number(t)}, tree.get());
  }
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(values.completionList());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompletionRebuild)->RangeMultiplier(4)->Range(4, 256)->Complexity()->Unit(benchmark::kMicrosecond);
}  // namespace
