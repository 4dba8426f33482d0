/*
 * Runs the project panel: it applies the editor's reports to the rows and turns the user's actions
 * into signals for the editor. _opened_files maps a path to its file row and has to be kept in
 * step with the model, as nearly every update starts with a lookup there. Calls for unknown files
 * or trees are mostly ignored. Renaming is a round trip: editItemName sets a flag and opens the
 * editor, onItemChanged reports the new name, and for a tree renameTree later updates the row.
 */
#include "editor/widgets/project_widget.h"

#include <QItemSelectionModel>
#include <QLayout>
#include <QLayoutItem>
#include <QStandardItem>

#include "editor/project_file.h"
#include "editor/widgets/include_files_widget.h"
#include "editor/widgets/project_tree_model.h"
#include "ui_project_widget.h"
#include "utils/filter_model.h"

ProjectWidget::ProjectWidget(QWidget* parent)
  : QWidget(parent)
  , ui(new Ui::ProjectWidget)
{
  ui->setupUi(this);
  ui->frameOptions->hide();

  _model = new ProjectTreeModel(this);
  _model->addProjectNode();

  _proxy = new FilterModel(this);
  _proxy->setFilterLevel(2);
  _proxy->setSourceModel(_model);

  ui->treeView->setModel(_proxy);
  ui->treeView->sortByColumn(0, Qt::AscendingOrder);
  ui->treeView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ui->treeView, &QWidget::customContextMenuRequested, this, &ProjectWidget::onCustomMenu);
  // setModel gives the view a new selection model, so this connection has to come after it.
  connect(ui->treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &ProjectWidget::onItemSelectionChanged);

  connect(_model, &QStandardItemModel::itemChanged, this, &ProjectWidget::onItemChanged);
}

ProjectWidget::~ProjectWidget()
{
  delete ui;
}

QString ProjectWidget::projectPath() const
{
  return _model->projectPath();
}

QString ProjectWidget::projectName() const
{
  return _model->projectName();
}

void ProjectWidget::setProjectPath(const QString& path)
{
  _model->setProjectPath(path);
}

void ProjectWidget::setProjectName(const QString& name)
{
  _model->setProjectName(name);
}

std::set<std::pair<QString, bool>> ProjectWidget::changedFiles() const
{
  return _model->changedFiles();
}

void ProjectWidget::fileSaved(const QString& file_path, const QString& saved_file_path)
{
  QStandardItem* file = _opened_files.value(file_path);
  if (file == nullptr)
  {
    return;
  }
  if (saved_file_path != file_path)
  {
    // Saved under another path: the row of the old path goes and its trees are reported as
    // removed. No row for the new path is added here.
    removeFileItem(file, true);
    return;
  }
  file->setData(false, ProjectTreeModel::ItemChanged);
  for (int row = 0; row < file->rowCount(); ++row)
  {
    file->child(row)->setData(false, ProjectTreeModel::ItemChanged);
  }
}

void ProjectWidget::clearProject(bool closeTabs)
{
  // The loop walks a copy of the list, so removing rows does not disturb it.
  for (QStandardItem* file : _model->allFileItems())
  {
    removeFileItem(file, closeTabs);
  }
  setProjectName(kDefaultProjectName);
  // The path must be cleared before setProjectChanged, which reports the project as closable while
  // a path is set; in this order it sends false.
  setProjectPath("");
  setProjectChanged(false);
}

void ProjectWidget::addTree(const TreeID& treeId)
{
  QStandardItem* file = _opened_files.value(treeId.filePath);
  if (file == nullptr)
  {
    file = addFileItem(treeId.filePath);
    _opened_files.insert(treeId.filePath, file);
  }
  // A tree already listed in the file is left alone, since the model returns null for a duplicate
  // name.
  addTreeItem(file, treeId.treeName);
}

void ProjectWidget::renameTree(const TreeID& treeId, const QString& newName)
{
  if (QStandardItem* tree = treeItem(treeId))
  {
    tree->setText(newName);
    // ItemName is the key treeItem searches by, so from here on the tree is found under the new
    // name only. The caller has to make sure that the name is free in the file, because lookups
    // stop at the first match.
    tree->setData(newName, ProjectTreeModel::ItemName);
    tree->setToolTip(newName);
  }
}

void ProjectWidget::setTreeChanged(const TreeID& treeId, bool changed)
{
  if (QStandardItem* tree = treeItem(treeId))
  {
    tree->setData(changed, ProjectTreeModel::ItemChanged);
  }
}

void ProjectWidget::setFileChanged(const QString& filePath, bool changed)
{
  if (QStandardItem* file = _opened_files.value(filePath))
  {
    file->setData(changed, ProjectTreeModel::ItemChanged);
  }
}

void ProjectWidget::setProjectChanged(bool changed)
{
  _model->setProjectChanged(changed);
  // There is something to close when the project has unsaved changes or a path; a new, untouched
  // project has neither.
  emit projectCanBeClosed(changed || !projectPath().isEmpty());
}

bool ProjectWidget::hasInvalidFile() const
{
  for (QStandardItem* file : _opened_files)
  {
    if (!_model->isValidFile(file))
    {
      return true;
    }
  }
  return false;
}

// Works as a toggle. With A as main tree, passing "A" clears the mark and leaves the file without
// one, while passing "B" moves the mark from A to B. A name the file does not have just clears the
// present mark.
void ProjectWidget::setMainTree(const QString& filePath, const QString& mainTree)
{
  QStandardItem* file = _opened_files.value(filePath);
  if (file == nullptr)
  {
    return;
  }
  const QString before = getMainTree(filePath);
  for (int row = 0; row < file->rowCount(); ++row)
  {
    QStandardItem* tree = file->child(row);
    const bool isMain = tree->data(ProjectTreeModel::IsMainTree).toBool();
    if (tree->data(ProjectTreeModel::ItemName).toString() == mainTree)
    {
      tree->setData(!isMain, ProjectTreeModel::IsMainTree);
    }
    else if (isMain)
    {
      tree->setData(false, ProjectTreeModel::IsMainTree);
    }
  }
  const QString after = getMainTree(filePath);
  // The result is compared with the state before, so a call that changes nothing sends no signal.
  if (after != before)
  {
    emit mainTreeChanged(filePath, after);
    emit fileStateChanged(filePath);
  }
}

QString ProjectWidget::getMainTree(const QString& filePath) const
{
  const QStandardItem* file = _opened_files.value(filePath);
  if (file == nullptr)
  {
    return {};
  }
  for (int row = 0; row < file->rowCount(); ++row)
  {
    const QStandardItem* tree = file->child(row);
    if (tree->data(ProjectTreeModel::IsMainTree).toBool())
    {
      return tree->data(ProjectTreeModel::ItemName).toString();
    }
  }
  return {};
}

void ProjectWidget::editItemName(const QModelIndex& viewIndex)
{
  QStandardItem* item = itemFromIndex(viewIndex);
  if (item == nullptr)
  {
    return;
  }
  if (item->parent() == nullptr)
  {
    // The flag has to be set before the editor opens: it is how onItemChanged tells a name typed
    // by the user from the many changes made in code.
    _project_name_editing = true;
  }
  else if (item->data(ProjectTreeModel::ItemType).toInt() == ProjectTreeModel::TreeRow)
  {
    _name_editing = true;
  }
  else
  {
    return;
  }
  ui->treeView->edit(viewIndex);
}

void ProjectWidget::onFileRemoved(const QString& filePath, bool closeTabs)
{
  if (QStandardItem* file = _opened_files.value(filePath))
  {
    removeFileItem(file, closeTabs);
  }
}

void ProjectWidget::onFileLoaded(const QString& filePath, const QStringList& instanceNames)
{
  // Adds a row without looking for an existing one, so the file must not be in the panel yet.
  QStandardItem* file = addFileItem(filePath);
  _opened_files.insert(filePath, file);
  for (const QString& name : instanceNames)
  {
    addTreeItem(file, name);
  }
  ui->treeView->expandAll();
}

void ProjectWidget::setFileIncludes(const QString& filePath, const QStringList& includes)
{
  if (QStandardItem* file = _opened_files.value(filePath))
  {
    // Two roles for one fact: the flag selects the row's include icon, and the list fills the
    // options panel when the file becomes current.
    file->setData(!includes.isEmpty(), ProjectTreeModel::FileHasIncludes);
    file->setData(includes, ProjectTreeModel::FileIncludes);
  }
}

void ProjectWidget::onValidationChanged(TreeID treeid, bool valid)
{
  if (QStandardItem* tree = treeItem(treeid))
  {
    tree->setData(valid, ProjectTreeModel::TreeValid);
  }
}

void ProjectWidget::setTreeHierarchyError(TreeID treeId, bool hasError)
{
  if (QStandardItem* tree = treeItem(treeId))
  {
    // Kept apart from the validity mark. Either one paints the tree red, so clearing this one
    // leaves an invalid tree red.
    tree->setData(hasError, ProjectTreeModel::TreeHierarchyError);
  }
}

void ProjectWidget::on_treeView_doubleClicked(const QModelIndex& index)
{
  // Two valid ancestors mean a tree row: the project is the top level and files are the second.
  if (index.parent().isValid() && index.parent().parent().isValid())
  {
    const QStandardItem* tree = itemFromIndex(index);
    emit treeShowRequested(TreeID{tree->parent()->data(ProjectTreeModel::FilePath).toString(),
                                  tree->data(ProjectTreeModel::ItemName).toString()});
  }
  ui->treeView->clearSelection();
}

void ProjectWidget::on_leFilter_textChanged(const QString& text)
{
  _proxy->setFilter(text);
}

void ProjectWidget::onItemSelectionChanged(const QModelIndex& current, const QModelIndex&)
{
  ui->frameOptions->hide();
  // takeAt detaches one layout item at a time until it returns null. The layout item is ours to
  // delete, while the widget is deleted later, so that it can finish if one of its own signals led
  // here.
  while (QLayoutItem* item = ui->frameOptions->layout()->takeAt(0))
  {
    if (QWidget* widget = item->widget())
    {
      widget->deleteLater();
    }
    delete item;
  }
  // Continues for file rows only: the project has no parent, and a tree has a grandparent.
  if (!current.parent().isValid() || current.parent().parent().isValid())
  {
    return;
  }
  const QStandardItem* file = itemFromIndex(current);
  const QString path = file->data(ProjectTreeModel::FilePath).toString();
  auto* includes = new IncludeFilesWidget(path);
  includes->setInculdes(file->data(ProjectTreeModel::FileIncludes).toStringList());
  connect(includes, &IncludeFilesWidget::openIncludeRequested, this, &ProjectWidget::openIncludeRequested);
  // The path is captured instead of the item, which may be deleted while the widget still exists.
  // setFileIncludes looks the file up again and does nothing if it has gone.
  connect(includes, &IncludeFilesWidget::includesUpdated, this, [this, path](const QStringList& list) {
    setFileIncludes(path, list);
    emit fileIncludesChanged(path, list);
    emit fileStateChanged(path);
  });
  // The widget was created without a parent; adding it to the layout makes the frame its owner.
  ui->frameOptions->layout()->addWidget(includes);
  ui->frameOptions->show();
}

QStandardItem* ProjectWidget::addFileItem(const QString& filePath)
{
  return _model->addFileItem(filePath);
}

QStandardItem* ProjectWidget::addTreeItem(QStandardItem* parent, const QString& instanceName)
{
  return _model->addTreeItem(parent, instanceName);
}

QStandardItem* ProjectWidget::getTreeItem(QStandardItem* parent, const QString& instanceName) const
{
  return _model->getTreeItem(parent, instanceName);
}

QStandardItem* ProjectWidget::treeItem(const TreeID& treeId) const
{
  // An unknown file gives a null pointer from the map, which getTreeItem accepts and answers with
  // null.
  return getTreeItem(_opened_files.value(treeId.filePath), treeId.treeName);
}

void ProjectWidget::removeFileItem(QStandardItem* item, bool emitRemoved)
{
  // Taken as a copy first, because removeRow deletes the item and the path is still needed for the
  // last signal.
  const QString path = item->data(ProjectTreeModel::FilePath).toString();
  if (emitRemoved)
  {
    for (int row = 0; row < item->rowCount(); ++row)
    {
      // Sent while the rows still exist. Slots must not add or remove trees of this file, since
      // the loop is walking them.
      emit treeRemoved(TreeID{path, item->child(row)->data(ProjectTreeModel::ItemName).toString()});
      emit fileStateChanged(path);
    }
  }
  // Dropped from the map before the row is deleted, so that no lookup can return a deleted item.
  // fileRemoved follows once both are gone.
  _opened_files.remove(path);
  _model->removeRow(item->row(), item->parent()->index());
  if (emitRemoved)
  {
    emit fileRemoved(path);
  }
}

QStandardItem* ProjectWidget::itemFromIndex(const QModelIndex& index) const
{
  return _model->itemFromIndex(_proxy->mapToSource(index));
}

// Called for every change of an item's data, including those made by this class. Without one of
// the two editing flags it does nothing.
void ProjectWidget::onItemChanged(QStandardItem* item)
{
  if (_project_name_editing)
  {
    // Cleared before anything else, as setProjectName below changes the item and brings the
    // control back into this method.
    _project_name_editing = false;
    const QString newName = item->text();
    const QString oldName = item->data(ProjectTreeModel::ItemName).toString();
    if (item->parent() == nullptr && newName != oldName)
    {
      if (newName.isEmpty())
      {
        // An empty name is not accepted: the old one is put back and no rename is reported.
        setProjectName(oldName);
      }
      else
      {
        setProjectName(newName);
        emit projectRenamed(newName);
      }
      return;
    }
  }
  if (_name_editing)
  {
    // Cleared first for the same reason: restoring the text below triggers this method again.
    _name_editing = false;
    const QString oldName = item->data(ProjectTreeModel::ItemName).toString();
    const QString newName = item->text();
    if (oldName.isEmpty() || oldName == newName)
    {
      return;
    }
    // The row shows the old name until the editor has renamed the tree.
    item->setText(oldName);
    // Typing "B" over "A" shows "A" again and requests the rename from "A" to "B"; clearing the
    // name just restores "A".
    if (!newName.isEmpty())
    {
      const QString path = item->data(ProjectTreeModel::FilePath).toString();
      emit treeRenameRequested(path, oldName, newName);
      emit fileStateChanged(path);
    }
  }
}
