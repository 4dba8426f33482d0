/*
 * Carries changes of single trees to the parts of the editor that depend on them: the data
 * controller, the saved hashes, the port values, the project panel and the canvases. Most changes
 * end in onTreeUpdated(), which refreshes marks and port values before it tells the view.
 */
#include <QTimer>

#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/editor_project_data.h"
#include "editor/widgets/project_widget.h"
#include "view_controller.h"

// The tree goes in first because the later steps look it up by id. Its hash is then taken as
// saved, so the new tree itself starts out unchanged.
void EditorMode::addTree(const TreeID& id, vantu::TreeInstance::Ptr tree)
{
  _data_controller->insertTree(id, std::move(tree));
  _data_project->onTreeInserted(id);
  updateTreePortValues(id);
  addSubTreeNodeModel(id.treeName, nullptr);
  onTreeUpdated(id);
}

void EditorMode::onTreeUpdated(TreeID id)
{
  _project_widget->setTreeChanged(id, _data_project->isTreeChanged(id));
  refreshFileMark(id.filePath);
  updateTreePortValues(id);
  updatePortsDictionary();
  _view_controller->onTreeUpdated(id);
}

// A tree that is gone is passed as null. The result is published separately, by
// updatePortsDictionary().
void EditorMode::updateTreePortValues(const TreeID& id)
{
  const vantu::TreeInstance::Ptr tree = _data_controller->findTree(id, true);
  _port_values.update(id, tree.get());
}

void EditorMode::updatePortsDictionary()
{
  _port_values.publish();
}

void EditorMode::onTreeMoved(TreeID oldId, TreeID newId)
{
  // An unknown old id, or a new id in use, is refused by the facade and changes nothing here.
  if (_data_controller->moveInstance(oldId, newId))
  {
    _data_project->onTreeMoved(oldId, newId);
  }
}

// A model that already has this name is returned as it is, and baseModel is then ignored.
vantu::NodeModel::Ptr EditorMode::addSubTreeNodeModel(const QString& treeName, vantu::NodeModel::Ptr baseModel)
{
  if (auto existing = _data_controller->findModel(treeName))
  {
    return *existing;
  }
  vantu::NodeModel::Ptr model = vantu::createSubTreeModel(treeName.toStdString(), std::move(baseModel));
  addNodeModel(model);
  return model;
}

void EditorMode::moveTree(const TreeID& oldId, const TreeID& newId)
{
  onTreeMoved(oldId, newId);
}

void EditorMode::treeReloaded(const TreeID& id)
{
  _view_controller->onTreeLoaded(id);
}

void EditorMode::fileReloaded(const QString& path, const QStringList& treeNames)
{
  _view_controller->onFileLoaded(path, treeNames);
  _view_controller->onTabsChanged();
}

void EditorMode::showHierarchyErrors(const QString& path)
{
  updateHierarchyErrorsForFile(path);
}

void EditorMode::showTree(const TreeID& id)
{
  _view_controller->onTreeShowRequested(id);
}

void EditorMode::showCanvases()
{
  emit _view_controller->stateChanged(1);
  // Fitted once the new tab has been laid out.
  QTimer::singleShot(0, _view_controller, &ViewController::zoomToStartCurrentView);
}
