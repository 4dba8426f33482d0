/*
 * Builds the table of named handlers through which a client reads the project and its trees,
 * changes the mode, opens a file or sets the port layout. A handler takes a JSON object of
 * parameters and answers with another, holding either the result or a failure made by
 * commandFailure. The commands on a single tree go through withTree, which checks "name", finds
 * the tree with findTree and passes on its id and instance, so their own code starts from a tree
 * that exists. Nothing is cached here: a call reads the window's controllers anew.
 */
#include "marionex_commands/application_commands.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

#include <vantu2/node_model.h>
#include <vantu2/tree_instance.h>

#include "data_controller.h"
#include "mainwindow.h"
#include "marionex_commands/command_params.h"
#include "view_controller.h"

namespace vantu2
{

namespace
{

using TreeEntry = ProjectData::TreeInstanceMap::value_type;

// With this pair of overloads the JSON builders below treat C strings and std::string alike; both
// take the bytes as UTF-8.
QString text(const char* utf8)
{
  return QString::fromUtf8(utf8);
}

QString text(const std::string& utf8)
{
  return QString::fromStdString(utf8);
}

// The first tree of that name, in the given file when one is named; null when there is none.
const TreeEntry* findTree(const DataController& data, const QString& name, const QString& file)
{
  // When two files hold a tree of the same name and no file is given, the one that comes first in
  // the container's order wins. The result points into data.trees(), so it must be used before the
  // project's trees change.
  for (const TreeEntry& entry : data.trees())
  {
    if (entry.first.treeName == name && (file.isEmpty() || entry.first.filePath == file))
    {
      return &entry;
    }
  }
  return nullptr;
}

// Runs `found` on the tree that "name" and "file" select, or answers why there is none.
template <typename Found>
QJsonObject withTree(MainWindow& window, const QJsonObject& params, Found found)
{
  const QString name = textParam(params, "name");
  if (name.isEmpty())
  {
    return commandFailure("Missing 'name' parameter");
  }
  const TreeEntry* entry = findTree(window.dataController(), name, textParam(params, "file"));
  // A known id can come with a null instance. It is answered as not found, because `found` takes
  // the instance by reference.
  if (!entry || !entry->second)
  {
    return commandFailure(QString("Tree '%1' not found").arg(name));
  }
  return found(entry->first, *entry->second);
}

QJsonObject projectInfo(MainWindow& window)
{
  const DataController& data = window.dataController();
  // Trees can share a file, so the paths go through a set: three trees in two files give a
  // tree_count of 3 and a file_count of 2. A file without trees is not counted.
  QSet<QString> files;
  for (const TreeEntry& entry : data.trees())
  {
    files.insert(entry.first.filePath);
  }
  // The casts pick QJsonValue's integer constructor; an unsigned size would be ambiguous. A format
  // other than BRNCR_4 is reported as "v3".
  return {{"tree_count", static_cast<qint64>(data.trees().size())},
          {"file_count", static_cast<qint64>(files.size())},
          {"format", data.format() == BT::BRNCR_4 ? "v4" : "v3"}};
}

QJsonObject treeNames(MainWindow& window)
{
  QJsonArray trees;
  for (const TreeEntry& entry : window.dataController().trees())
  {
    trees.append(QJsonObject{{"name", entry.first.treeName}, {"file", entry.first.filePath}});
  }
  return {{"trees", trees}, {"count", trees.size()}};
}

QJsonObject nodeModels(MainWindow& window, const QJsonObject& params)
{
  // An absent key yields an undefined value, which differs from false, so built-in models are left
  // out only on an explicit JSON false.
  const bool includeBuiltin = params.value("include_builtin") != QJsonValue(false);
  const QString typeFilter = textParam(params, "type").toLower();
  QJsonArray models;
  // Without a library the answer is an empty list with count 0, not a failure.
  if (const auto library = window.dataController().modelLibrary())
  {
    for (const auto& [name, model] : *library)
    {
      if (!model)
      {
        continue;
      }
      const bool builtin = model->hasOption(vantu::NodeModel::Builtin);
      const QString type = text(BT::toStr(model->type));
      // Both sides are in lower case, so the filter ignores case, but it must match the whole type
      // name. An empty filter lets every type through.
      if ((builtin && !includeBuiltin) || (!typeFilter.isEmpty() && type.toLower() != typeFilter))
      {
        continue;
      }
      QJsonArray ports;
      for (const vantu::PortModel& port : model->ports)
      {
        ports.append(QJsonObject{{"name", text(port.name)}, {"direction", text(BT::toStr(port.direction))}});
      }
      models.append(QJsonObject{{"name", text(name)}, {"type", type}, {"builtin", builtin}, {"ports", ports}});
    }
  }
  return {{"models", models}, {"count", models.size()}};
}

// Node types outside the five named cases add to node_count only, so the five counters can sum to
// less than it. Each node must have its model set, as the switch reads it directly.
QJsonObject treeInfo(const TreeID& id, const vantu::TreeInstance& tree)
{
  int actions = 0;
  int conditions = 0;
  int controls = 0;
  int decorators = 0;
  int subtrees = 0;
  for (const vantu::NodeInstance::Ptr& node : tree.nodes)
  {
    switch (node->model->type)
    {
      case BT::NodeType::ACTION: ++actions; break;
      case BT::NodeType::CONDITION: ++conditions; break;
      case BT::NodeType::CONTROL: ++controls; break;
      case BT::NodeType::DECORATOR: ++decorators; break;
      case BT::NodeType::SUBTREE: ++subtrees; break;
      default: break;
    }
  }
  return {{"name", id.treeName},
          {"file", id.filePath},
          {"node_count", static_cast<qint64>(tree.nodes.size())},
          {"node_counts",
           QJsonObject{{"actions", actions},
                       {"conditions", conditions},
                       {"controls", controls},
                       {"decorators", decorators},
                       {"subtrees", subtrees}}}};
}

QJsonObject treeNodes(const vantu::TreeInstance& tree)
{
  QJsonArray nodes;
  for (const vantu::NodeInstance::Ptr& node : tree.nodes)
  {
    QJsonObject ports;
    const std::vector<vantu::PortModel>& models = node->model->ports;
    // Values belong to port models by position. The shorter list sets the limit: three models with
    // two values give two ports, and the third is left out rather than read past the end.
    for (std::size_t i = 0; i < std::min(models.size(), node->port_values.size()); ++i)
    {
      ports.insert(text(models[i].name), text(node->port_values[i]));
    }
    nodes.append(QJsonObject{{"instance_name", text(node->instance_name)},
                             {"model_name", text(node->model->name)},
                             {"type", text(BT::toStr(node->model->type))},
                             {"uid", static_cast<qint64>(node->uid)},
                             {"ports", ports}});
  }
  return {{"nodes", nodes}, {"count", nodes.size()}};
}

QJsonObject switchMode(MainWindow& window, const QJsonObject& params)
{
  const QString mode = textParam(params, "mode");
  if (mode.isEmpty())
  {
    return commandFailure("Missing 'mode' parameter");
  }
  // "Replay" is the client's short word for the mode that the window calls "Log Replay"; either is
  // accepted. The comparison is case-sensitive, so "editor" is refused before the window is asked.
  const QString target = mode == "Replay" ? QString("Log Replay") : mode;
  if (target != "Editor" && target != "Monitor" && target != "Log Replay")
  {
    return commandFailure(QString("Invalid mode '%1'. Use 'Editor', 'Monitor', or 'Replay'").arg(mode));
  }
  window.switchMode(target);
  // Echoes the client's own word: a request for "Replay" is answered with "Replay", not with the
  // window's name for that mode.
  return {{"success", true}, {"mode", mode}};
}

// A file that cannot be opened leaves the window in the mode it was in.
QJsonObject openFile(MainWindow& window, const QJsonObject& params)
{
  const QString path = textParam(params, "path");
  if (path.isEmpty())
  {
    return commandFailure("Missing 'path' parameter");
  }
  // Must be read before loadFile, which can make the editor or the log replay current; afterwards
  // the mode to go back to would be lost.
  const QString previousMode = window.currentModeName();
  const MainWindow::FileLoadResult loaded = window.loadFile(path);
  if (!loaded.success)
  {
    // An empty name means that no mode was current, so there is none to return to.
    if (!previousMode.isEmpty())
    {
      window.switchMode(previousMode);
    }
    return commandFailure(loaded.error);
  }
  return {{"success", true},
          {"path", QFileInfo(path).absoluteFilePath()},
          {"trees_loaded", loaded.loadedTrees.size()},
          {"tree_names", QJsonArray::fromStringList(loaded.loadedTrees)}};
}

QJsonObject setPortLayout(MainWindow& window, const QJsonObject& params)
{
  const QString layout = textParam(params, "layout");
  if (layout.isEmpty())
  {
    return commandFailure("Missing 'layout' parameter");
  }
  if (layout != "Horizontal" && layout != "Vertical")
  {
    return commandFailure("Invalid layout. Use 'Horizontal' or 'Vertical'");
  }
  const auto wanted = layout == "Horizontal" ? BtGraphics::PortLayout::Horizontal : BtGraphics::PortLayout::Vertical;
  ViewController& views = window.viewController();
  // switchLayout takes no target, so it is called only when the present layout differs. Without
  // the test, asking for "Horizontal" on a horizontal canvas would switch away from it.
  if (views.layout() != wanted)
  {
    views.switchLayout();
  }
  return {{"success", true}, {"layout", layout}};
}

// The answer gives the id that was found, so a client that sent only a name learns which file the
// tree came from.
QJsonObject showTree(MainWindow& window, const TreeID& id)
{
  window.viewController().onTreeShowRequested(id);
  return {{"success", true}, {"tree_name", id.treeName}, {"file_path", id.filePath}};
}

}  // namespace

// The lambdas capture the window by reference, so the table must not be called once the window is
// destroyed.
CommandTable applicationCommands(MainWindow& window)
{
  CommandTable commands;
  commands.emplace("get_project_info", [&window](const QJsonObject&) { return projectInfo(window); });
  commands.emplace("get_tree_names", [&window](const QJsonObject&) { return treeNames(window); });
  commands.emplace("get_node_models", [&window](const QJsonObject& params) { return nodeModels(window, params); });
  commands.emplace("get_tree_info", [&window](const QJsonObject& params) {
    return withTree(window, params, [](const TreeID& id, const vantu::TreeInstance& tree) { return treeInfo(id, tree); });
  });
  commands.emplace("get_tree_nodes", [&window](const QJsonObject& params) {
    return withTree(window, params, [](const TreeID&, const vantu::TreeInstance& tree) { return treeNodes(tree); });
  });
  commands.emplace("switch_mode", [&window](const QJsonObject& params) { return switchMode(window, params); });
  commands.emplace("get_current_mode", [&window](const QJsonObject&) { return QJsonObject{{"mode", window.currentModeName()}}; });
  commands.emplace("open_file", [&window](const QJsonObject& params) { return openFile(window, params); });
  commands.emplace("set_port_layout", [&window](const QJsonObject& params) { return setPortLayout(window, params); });
  commands.emplace("show_tree", [&window](const QJsonObject& params) {
    return withTree(window, params,
                    [&window](const TreeID& id, const vantu::TreeInstance&) { return showTree(window, id); });
  });
  return commands;
}

}  // namespace vantu2
