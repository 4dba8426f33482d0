/*
 * Keeps the model library, the palette and the nodes using a model in step when models are
 * created, edited, cloned or removed. Requests from the palette open a dialog or go to a removal
 * method, while the library's own signals renew the palette rows. An edit runs in a fixed order:
 * collect the users, show the dialog, refuse impossible changes, update the library, then re-point
 * stored nodes and canvases.
 */
#include <QDebug>
#include <QDialog>
#include <QFileInfo>
#include <QStringList>

#include <memory>

#include <vantu2/basic_types.h>

#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/widgets/node_model_editor_dialog.h"
#include "editor/widgets/node_models_widget.h"
#include "editor/widgets/nodes_tree_model.h"
#include "utils/message_box.h"
#include "utils/modal_dialog.h"
#include "view_controller.h"

namespace
{
QString typeName(BT::NodeType type)
{
  return QString::fromUtf8(BT::toStr(type));
}

// "file.xml/Tree", one per tree that uses the model.
QStringList usageLines(const ProjectData::NodesUsingModel& users)
{
  QStringList lines;
  for (const auto& [treeId, nodes] : users)
  {
    lines.append(QFileInfo(treeId.filePath).fileName() + "/" + treeId.treeName);
  }
  return lines;
}
}  // namespace

void EditorMode::initModelConnections()
{
  connect(_models_widget, &NodeModelsWidget::editModelRequested, this, [this](const QString& modelName) {
    NodeModelEditorDialog dialog(_data_controller->modelLibrary(), modelName, false, _panel_widget);
    runModelEditor(&dialog, modelName);
  });
  connect(_models_widget, &NodeModelsWidget::viewModelRequested, this, [this](const QString& modelName) {
    NodeModelEditorDialog dialog(_data_controller->modelLibrary(), modelName, false, _panel_widget);
    // Must be set before runModelEditor, which lets a read-only dialog open even when some tabs
    // are invalid.
    dialog.setReadOnly();
    runModelEditor(&dialog, modelName);
  });
  connect(_models_widget, &NodeModelsWidget::removeModelRequested, this, &EditorMode::onRemoveModelRequested);
  connect(_models_widget, &NodeModelsWidget::cloneModelRequested, this, [this](const QString& modelName) {
    // A clone goes through runModelCreator, so the model it was copied from and the nodes using
    // that model are left alone.
    NodeModelEditorDialog dialog(_data_controller->modelLibrary(), modelName, true, _panel_widget);
    runModelCreator(&dialog);
  });
  connect(_models_widget, &NodeModelsWidget::createCustomModelRequested, this, [this](const QString& type) {
    NodeModelEditorDialog dialog(_data_controller->modelLibrary(), type, _panel_widget);
    runModelCreator(&dialog);
  });
  connect(_models_widget, &NodeModelsWidget::importModelRequested, this, [this] {
    QString filter = tr("Single XML (*.xml)");
    browseFile(&filter, true);
  });
  connect(_models_widget, &NodeModelsWidget::removeSubtreeOrphansRequested, this, &EditorMode::onRemoveSubtreeOrphans);

  connect(_data_controller, &DataController::modelAdded, this, [this](const QString& name) {
    if (const auto model = _data_controller->findModel(name))
    {
      addPaletteRow(**model);
      refreshProjectMark();
    }
  });
  connect(_data_controller, &DataController::modelUpdated, this, [this](const QString& name, const QString& type) {
    if (const auto model = _data_controller->findModel(name))
    {
      // The old row is dropped and a new one built from the library's current model, so changed
      // options show up; a name the library does not know leaves the palette as it is.
      _nodes_models->removeModel(name, type);
      addPaletteRow(**model);
      refreshProjectMark();
    }
  });
  connect(_data_controller, &DataController::modelRemoved, _nodes_models, &NodesTreeModel::removeModel);

  // The library may hold models already when the mode is built.
  for (const auto& [name, model] : *_data_controller->modelLibrary())
  {
    addPaletteRow(*model);
  }
}

void EditorMode::addPaletteRow(const vantu::NodeModel& model)
{
  _nodes_models->addModel(QString::fromStdString(model.name), typeName(model.type),
                          model.hasOption(vantu::NodeModel::Builtin), model.hasOption(vantu::NodeModel::Editable));
}

bool EditorMode::addNodeModel(vantu::NodeModel::Ptr model)
{
  // The library decides first: when it refuses the model, the palette and the project mark stay
  // untouched.
  if (!_data_controller->addModel(model))
  {
    qWarning() << BT::toStr(model->type) << QString::fromStdString(model->name);
    return false;
  }
  addPaletteRow(*model);
  refreshProjectMark();
  return true;
}

bool EditorMode::removeNodeModel(const QString& modelName, const QString& type)
{
  // Callers may pass an empty type, so the palette row is looked up with what this copy holds
  // after removeModel has run.
  QString removedType = type;
  if (!_data_controller->removeModel(modelName, removedType))
  {
    return false;
  }
  _nodes_models->removeModel(modelName, removedType);
  refreshProjectMark();
  return true;
}

void EditorMode::runModelCreator(NodeModelEditorDialog* dialog)
{
  if (RunModalDialog(*dialog) == QDialog::Accepted)
  {
    _data_controller->onNodeModelNeeded(dialog->getModel());
  }
}

void EditorMode::runModelEditor(NodeModelEditorDialog* dialog, const QString& editedModelName)
{
  // Users and canvases are collected under the old name before anything changes, and the same two
  // lists are walked at the end to re-point the nodes.
  const ProjectData::NodesUsingModel users = _data_controller->getNodesUsingModel(editedModelName);
  QStringList invalidTabs;
  const QList<TreeID> canvases = _view_controller->widgetsWithModel(editedModelName, &invalidTabs);
  // Looking at a model changes nothing, so invalid tabs stand in the way of edits only.
  if (!invalidTabs.isEmpty() && !dialog->isReadOnly())
  {
    ShowWarning(_panel_widget, tr("Can't modify Model"),
                tr("The following tabs are in an invalid state. Fix them before modifying the model:\n\n") +
                  invalidTabs.join("\n"),
                QMessageBox::Cancel, QMessageBox::Ok);
    return;
  }
  const QString usage = usageLines(users).join("\n");
  if (!usage.isEmpty())
  {
    dialog->setWarning(tr("Model being used in the following trees:\n\n") + usage);
  }
  if (RunModalDialog(*dialog) != QDialog::Accepted)
  {
    return;
  }
  vantu::NodeModel edited = dialog->getModel();
  const QString newName = QString::fromStdString(edited.name);
  const auto stored = _data_controller->findModel(editedModelName);
  // Renaming "A" to "B", or turning "A" into another type, counts as a replacement; changing only
  // its ports does not. A model that the library does not hold is never a replacement, so it takes
  // the plain assignment further down.
  const bool replaced = stored && (newName != editedModelName || (*stored)->type != edited.type);
  // A new name or type means a new entry of the library; nodes are only ever re-pointed at one
  // that the library holds, so a change that cannot get there is refused before anything moves.
  if (replaced && ((*stored)->hasOption(vantu::NodeModel::Builtin) ||
                   (newName != editedModelName && _data_controller->findModel(newName))))
  {
    ShowWarning(_panel_widget, tr("Can't modify Model"),
                tr("The model \"%1\" can't change its name or type: it is a built-in model, or a model named "
                   "\"%2\" exists already.")
                  .arg(editedModelName, newName),
                QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  // A false answer ends the edit while the library, the palette and the stored nodes are still
  // unchanged.
  if (!_view_controller->overrideNodeModel(editedModelName, edited, usage))
  {
    return;
  }

  // `edited` is moved from here and must not be read afterwards; newName and `replaced` were
  // worked out earlier for that reason. The library, the stored nodes and the canvases are all
  // handed this one model.
  const auto model = std::make_shared<vantu::NodeModel>(std::move(edited));
  if (replaced)
  {
    // The removal has to come first: when only the type changes, the name stays taken until the
    // old entry is gone, and addNodeModel would refuse the new one. The checks above have already
    // ruled out built-in models and a new name in use, as the results of both calls are not looked
    // at.
    removeNodeModel(editedModelName, QString());
    addNodeModel(model);
    _models_widget->selectModel(newName);
  }
  else
  {
    (*_data_controller->modelLibrary())[model->name] = model;
    // Name and type are the same as before, so the library entry is swapped in place and only the
    // project mark needs refreshing.
    refreshProjectMark();
  }

  for (const auto& [treeId, nodes] : users)
  {
    for (const vantu::NodeInstance::Ptr& node : nodes)
    {
      node->updateModel(model);
    }
    // Called once per tree, after all of its collected nodes have the new model, so nothing is
    // told about a half-updated tree.
    onTreeUpdated(treeId);
  }
  for (const TreeID& canvas : canvases)
  {
    // The canvases are addressed by the old name even after a rename, since that is the name they
    // were collected under.
    _view_controller->editNodesWithModel(canvas, editedModelName, model);
  }
}

void EditorMode::onRemoveModelRequested(QString modelName)
{
  const ProjectData::NodesUsingModel users = _data_controller->getNodesUsingModel(modelName);
  // Removal goes ahead only when no tree uses the model; otherwise the user gets the list of trees
  // and nothing is changed.
  if (users.empty())
  {
    removeNodeModel(modelName, QString());
    return;
  }
  ShowWarning(_panel_widget, tr("Can't delete the model"),
              tr("The model can't be removed, because it is still used by following trees:\n\n%1")
                .arg(usageLines(users).join("\n") + "\n"),
              QMessageBox::Cancel, QMessageBox::Ok);
}

void EditorMode::onRemoveSubtreeOrphans()
{
  const std::set<QString> potentialSubtrees = _data_controller->getAllPotentialSubtrees();
  for (const QString& name : _models_widget->getExistingSubtrees())
  {
    if (!potentialSubtrees.contains(name))
    {
      // Naming the type protects a model of another type that has the same name: removeNodeModel
      // then leaves it in place.
      removeNodeModel(name, "SubTree");
    }
  }
}
