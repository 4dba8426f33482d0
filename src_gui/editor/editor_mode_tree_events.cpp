#include <QCoreApplication>

#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/editor_project_data.h"
#include "editor/new_trees.h"
#include "editor/widgets/project_widget.h"
#include "utils/message_box.h"
#include "utils/text_input.h"
#include "view_controller.h"

void EditorMode::onTreeAddRequested(TreeID id)
{
  if (!_data_controller->isAddingTreePossible(id))
  {
    return;
  }
  auto tree = NewTreeWithDefaultNode(id.treeName, _data_controller->modelLibrary());
  if (!tree)
  {
    ShowWarning(_panel_widget, tr("Error"), QString::fromStdString(tree.error()));
    return;
  }
  addTree(id, *tree);
  _project_widget->addTree(id);
  refreshFileMark(id.filePath);
}

void EditorMode::onSubtreeRequested(TreeID requester, BtGraphics::NodeId rootNode,
                                    std::vector<vantu::NodeInstance::Ptr> subtreeNodes)
{
  const QString name = GetTextInput(_panel_widget, tr("Create Subtree"),
                                    QCoreApplication::translate("QObject", "Name:"), "Subtree");
  if (name.isEmpty())
  {
    return;
  }
  const TreeID newId{requester.filePath, name};
  if (!_data_controller->isAddingTreePossible(newId))
  {
    return;
  }
  // Copies: the requesting canvas still holds the selected nodes until it replaces them.
  addTree(newId, TreeFromSelection(name, _data_controller->modelLibrary(), subtreeNodes));
  _project_widget->addTree(newId);
  updatePortsDictionary();
  _view_controller->onSubtreeCreated(requester, rootNode, newId);
  refreshFileMark(requester.filePath);
}

void EditorMode::onTreeRenameRequested(const QString& filePath, const QString& oldName, const QString& newName)
{
  const TreeID oldId{filePath, oldName};
  const TreeID newId{filePath, newName};
  // A row that no longer matches a tree renames nothing, and no model goes.
  if (!_data_controller->findTree(oldId, true) || !_data_controller->isAddingTreePossible(newId))
  {
    return;
  }
  onTreeMoved(oldId, newId);
  onTreeRenamed(oldId, newId);
  onTreeUpdated(newId);
}

void EditorMode::onTreeRenamed(TreeID oldId, TreeID newId)
{
  _project_widget->renameTree(oldId, newId.treeName);
  // The renamed tree is re-keyed already: these are other files with a tree of the old name.
  const std::set<QString> remainingFiles = _data_controller->filesHavingTree(oldId.treeName);
  const auto found = _data_controller->findModel(oldId.treeName);
  const vantu::NodeModel::Ptr oldModel = found ? *found : nullptr;
  if (remainingFiles.empty())
  {
    removeNodeModel(oldId.treeName, QString());
  }
  const vantu::NodeModel::Ptr newModel = addSubTreeNodeModel(newId.treeName, oldModel);
  for (const auto& [treeId, nodes] : _data_controller->getNodesUsingModel(oldId.treeName))
  {
    if (remainingFiles.contains(treeId.filePath))
    {
      continue;
    }
    for (const auto& node : nodes)
    {
      node->updateModel(newModel);
    }
  }
  _view_controller->onTreeRenamed(oldId.treeName, QString::fromStdString(newModel->name), remainingFiles);
}

void EditorMode::onTreeMovedBetweenFiles(const QString& prevFile, const QString& newFile, const QString& instanceName)
{
  const TreeID oldId{prevFile, instanceName};
  onTreeMoved(oldId, TreeID{newFile, instanceName});
  // The old id is gone: its port values drop and the previous file's mark follows.
  onTreeUpdated(oldId);
  refreshFileMark(newFile);
}

void EditorMode::onTreeRemovedFromPanel(const TreeID& id)
{
  _data_controller->removeTree(id);
  _data_project->onTreeRemoved(id);
  onTreeUpdated(id);
}

void EditorMode::onFileRemovedFromPanel(const QString& filePath)
{
  _data_controller->removeTreesByFilename(filePath);
  // Saved hashes of the file and its trees, and its include list.
  _data_project->onFileRemoved(filePath);
  refreshProjectMark();
}
