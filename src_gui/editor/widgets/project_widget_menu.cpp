/*
 * Builds the context menu of the project tree and runs what is picked in it. A position in the
 * view becomes a row, the depth of that row decides between project, file and tree entries, and
 * addEntry turns each entry into an action connected to a lambda. Some lambdas just emit the
 * panel's signals, while renaming, removing and marking the main tree go through the panel's own
 * methods or its model. Paths and names are copied into the lambdas when the menu is built, so
 * they describe the row as it was then.
 */
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QStandardItem>
#include <QTimer>

#include "editor/widgets/project_tree_model.h"
#include "editor/widgets/project_widget.h"
#include "ui_project_widget.h"
#include "utils/message_box.h"
#include "utils/text_input.h"

namespace
{
// `context` is the receiver of the connection: Qt drops the connection when that object is
// destroyed, so `command` may use it without a check. `icon` is a bare file name inside the icon
// resource folder.
template <typename Command>
void addEntry(QMenu* menu, const QString& text, const QString& icon, bool enabled, QObject* context, Command command)
{
  QAction* action = menu->addAction(QIcon(":/resources/icons_svg/" + icon), text);
  action->setEnabled(enabled);
  QObject::connect(action, &QAction::triggered, context, command);
}

// Qt resource paths start with a colon, as in ":/trees/a.xml", and cannot be written to. Reload is
// therefore disabled for such files, and Save asks for a new path.
bool isResource(const QString& path)
{
  return path.startsWith(':');
}
}  // namespace

void ProjectWidget::onCustomMenu(QPoint pos)
{
  // Empty space below the rows gives an invalid index, and then no menu is built.
  const QModelIndex index = ui->treeView->indexAt(pos);
  QMenu* menu = index.isValid() ? createContextMenu(index) : nullptr;
  if (menu == nullptr)
  {
    return;
  }
  const QPoint global = ui->treeView->viewport()->mapToGlobal(pos);
  // Run once the request has returned, so that whoever asked (a test tool) is answered first.
  QTimer::singleShot(0, menu, [menu, global] {
    // The menu is also the timer's context, so this does not run if the menu is destroyed first.
    // exec() blocks until the menu closes; without deleteLater() every menu shown would stay a
    // child of the panel for as long as the panel exists.
    menu->exec(global);
    menu->deleteLater();
  });
}

// The number of parents selects the entries: none is the project row, one is a file, two or more
// is a tree. The menu is not shown here, so the caller has to run it and delete it.
QMenu* ProjectWidget::createContextMenu(const QModelIndex& viewIndex)
{
  QStandardItem* item = itemFromIndex(viewIndex);
  if (!viewIndex.isValid() || item == nullptr)
  {
    return nullptr;
  }
  auto* menu = new QMenu(this);
  menu->setObjectName("projectContextMenu");
  if (!viewIndex.parent().isValid())
  {
    addProjectEntries(menu, item, viewIndex);
  }
  else if (!viewIndex.parent().parent().isValid())
  {
    addFileEntries(menu, item);
  }
  else
  {
    addTreeEntries(menu, item, viewIndex);
  }
  return menu;
}

void ProjectWidget::addProjectEntries(QMenu* menu, QStandardItem* item, const QModelIndex& viewIndex)
{
  const QString path = item->data(ProjectTreeModel::FilePath).toString();
  // A plain QModelIndex may go stale while the menu is open, for example when filtering moves
  // rows. The persistent one follows its row and turns invalid if the row disappears.
  const QPersistentModelIndex row(viewIndex);
  addEntry(menu, tr("Rename"), "pencil-2.svg", true, this, [this, row] { editItemName(row); });
  addEntry(menu, tr("Add New File"), "file-plus.svg", true, this, [this] { emit addEmptyFileRequested(); });
  addEntry(menu, tr("Add File"), "folder_open.svg", true, this, [this] { emit addFileRequested(); });
  menu->addSeparator();
  addEntry(menu, tr("Reload"), "update.svg", !path.isEmpty(), this, [this] { emit projectReloadRequest(); });
  // A project that has no path and no changes has nothing to clear, so the entry is disabled; a
  // path or a change mark is enough to enable it.
  const bool closable = !projectPath().isEmpty() || item->data(ProjectTreeModel::ItemChanged).toBool();
  addEntry(menu, path.isEmpty() ? tr("Clear") : tr("Close"), "cancel.svg", closable, this,
           [this] { emit projectCloseRequest(); });
}

void ProjectWidget::addFileEntries(QMenu* menu, QStandardItem* item)
{
  const QString path = item->data(ProjectTreeModel::FilePath).toString();
  const bool resource = isResource(path);
  // Decides both save entries: a file the model holds invalid can be neither saved nor saved under
  // another name.
  const bool allValid = _model->isValidFile(item);
  addEntry(menu, tr("Add New Tree"), "tree_add.svg", true, this, [this, path] {
    const QString name = GetTextInput(this, tr("New Behavior Tree"), tr("Name:"), QString());
    if (!name.isEmpty())
    {
      // The request for the tree goes out before the state change, so directly connected receivers
      // of the second signal find the first already handled.
      emit treeAddRequested(TreeID{path, name});
      emit fileStateChanged(path);
    }
  });
  menu->addSeparator();
  addEntry(menu, tr("Reload"), "update.svg", !resource, this, [this, item, path] {
    // The change mark is read when the entry is picked, not when the menu is built. An unchanged
    // file is reloaded without a question.
    if (item->data(ProjectTreeModel::ItemChanged).toBool() && !confirmDroppingChanges())
    {
      return;
    }
    emit fileReloadRequest(path);
    emit fileStateChanged(path);
  });
  // A new file needs a path of its own before it can be saved.
  addEntry(menu, tr("Save"), "save.svg", allValid, this,
           [this, path, resource] { emit fileSaveRequest(path, resource); });
  addEntry(menu, tr("Save as..."), "save_as.svg", allValid, this, [this, path] { emit fileSaveRequest(path, true); });
  menu->addSeparator();
  addEntry(menu, tr("Show XML preview"), "preview_xml.svg", true, this, [this, path] { emit showXMLPreview(path); });
  addEntry(menu, tr("Remove from Project"), "cancel.svg", true, this, [this, item] {
    if (item->data(ProjectTreeModel::ItemChanged).toBool() && !confirmDroppingChanges())
    {
      return;
    }
    removeFileItem(item, true);
  });
}

void ProjectWidget::addTreeEntries(QMenu* menu, QStandardItem* item, const QModelIndex& viewIndex)
{
  const QString path = item->data(ProjectTreeModel::FilePath).toString();
  const QString name = item->data(ProjectTreeModel::ItemName).toString();
  const QPersistentModelIndex row(viewIndex);
  // One action serves both labels, because setMainTree removes the mark when the tree already has
  // it.
  const bool isMain = item->data(ProjectTreeModel::IsMainTree).toBool();
  // The change mark follows from the file's content, the main tree included: the editor
  // sets it when it hears of the new main tree.
  addEntry(menu, isMain ? tr("Remove 'main_tree_to_execute'") : tr("Set as 'main_tree_to_execute'"), "star.svg", true,
           this, [this, path, name] { setMainTree(path, name); });
  addEntry(menu, tr("Rename"), "pencil-2.svg", true, this, [this, row] { editItemName(row); });
  menu->addSeparator();
  // Only a changed tree of a file outside the resources has something to go back to.
  const bool reloadable = !isResource(path) && item->data(ProjectTreeModel::ItemChanged).toBool();
  addEntry(menu, tr("Reload"), "update.svg", reloadable, this, [this, path, name] {
    emit treeReloadRequested(TreeID{path, name});
    emit fileStateChanged(path);
  });
  addEntry(menu, tr("Remove"), "delete_bin.svg", true, this, [this, item, path, name] {
    // Removing the row deletes `item`, so the signals after it use only the copied path and name.
    // Reading them from the item at this point would touch freed memory.
    _model->removeRow(item->row(), item->parent()->index());
    emit treeRemoved(TreeID{path, name});
    emit fileStateChanged(path);
  });
}

// Any answer other than No counts as consent. No is passed as the default button, so the changes
// are kept unless the user picks Yes.
bool ProjectWidget::confirmDroppingChanges()
{
  return ShowWarning(this, tr("The file is not saved!"),
                     tr("If you continue, unsaved changes will be lost!\nAre you sure?"), QMessageBox::Yes | QMessageBox::No,
                     QMessageBox::No) != QMessageBox::No;
}
