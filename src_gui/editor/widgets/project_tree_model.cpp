/*
 * Stores the project, file and tree rows with their marks and computes the shown text, icon and
 * colour when the view asks. The marks sit in item roles, so the stored name never contains the
 * change star and can be compared directly. addProjectNode has to run first, because the other
 * project and file methods use the node it creates. A dragged tree is decoded from the standard
 * item-list format, checked against the target file, adjusted and handed to the base class for
 * insertion; the owning widget's signals then announce the move.
 */
#include "editor/widgets/project_tree_model.h"

#include <QDataStream>
#include <QFileInfo>
#include <QFont>
#include <QIODevice>
#include <QIcon>
#include <QMimeData>

#include "editor/project_file.h"
#include "editor/widgets/project_widget.h"
#include "utils/message_box.h"

namespace
{
const QString kRowsFormat = "application/x-qabstractitemmodeldatalist";
const QString kTreeIdFormat = "vantu/TreeID";

QFont fontOf(const QStandardItem* item, int weight, int pointSize)
{
  // An item without a stored font gives a default QFont here, so weight and size are applied to
  // that.
  QFont font = item->data(Qt::FontRole).value<QFont>();
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setPointSize(pointSize);
  return font;
}

}  // namespace

ProjectTreeModel::ProjectTreeModel(ProjectWidget* widget)
  : QStandardItemModel(widget)
  , _widget(widget)
{
}

ProjectTreeModel::~ProjectTreeModel() = default;

void ProjectTreeModel::addProjectNode()
{
  auto* item = new QStandardItem(kDefaultProjectName);
  item->setData(kDefaultProjectName, ItemName);
  item->setFont(fontOf(item, QFont::Bold, 10));
  // Neither selectable nor draggable. Drops on it are still refused, because canDropMimeData
  // accepts file rows only.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
  _project_node = item;
  appendRow(item);
  updateProjectTooltip();
}

QStandardItem* ProjectTreeModel::addFileItem(const QString& filePath)
{
  const QFileInfo info(filePath);
  auto* item = new QStandardItem(info.completeBaseName());
  item->setData(FileRow, ItemType);
  item->setData(filePath, FilePath);
  // A new file from a template has a resource path that means nothing to the user.
  item->setToolTip(filePath.startsWith(':') ? info.completeBaseName() : filePath);
  item->setFont(fontOf(item, QFont::Normal, 11));
  // The editable flag is left out, so file rows cannot be renamed in place.
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
  _project_node->appendRow(item);
  return item;
}

QStandardItem* ProjectTreeModel::addTreeItem(QStandardItem* parent, const QString& instanceName)
{
  if (parent == nullptr || isInstancePresent(parent->index(), instanceName, {}))
  {
    return nullptr;
  }
  // The item keeps Qt's default flags, so tree rows, unlike file rows, can be dragged and edited
  // in place.
  auto* item = new QStandardItem(instanceName);
  parent->appendRow(item);
  item->setFont(fontOf(item, QFont::Normal, 10));
  item->setData(instanceName, ItemName);
  // The tree carries its file's path as well, because a drag record holds the roles of the dragged
  // row alone and the drop needs to know the source file.
  item->setData(parent->data(FilePath), FilePath);
  item->setData(true, TreeValid);
  item->setData(TreeRow, ItemType);
  item->setToolTip(instanceName);
  item->setData(false, IsMainTree);
  return item;
}

bool ProjectTreeModel::isInstancePresent(const QModelIndex& fileIndex, const QString& name,
                                         const QList<QModelIndex>& exceptions) const
{
  for (int row = 0; row < rowCount(fileIndex); ++row)
  {
    const QModelIndex child = index(row, 0, fileIndex);
    // text() reads the item itself and bypasses data(), so a changed tree shown as "Main *" still
    // matches "Main".
    if (!exceptions.contains(child) && itemFromIndex(child)->text() == name)
    {
      return true;
    }
  }
  return false;
}

QStandardItem* ProjectTreeModel::getTreeItem(QStandardItem* fileItem, const QString& instanceName) const
{
  if (fileItem == nullptr)
  {
    return nullptr;
  }
  for (int row = 0; row < fileItem->rowCount(); ++row)
  {
    QStandardItem* child = fileItem->child(row);
    // Looks up by ItemName, not by the text, as the text may briefly hold what a user has typed
    // before a rename is accepted.
    if (child->data(ItemName).toString() == instanceName)
    {
      return child;
    }
  }
  return nullptr;
}

// addTreeItem stores true for a new tree, so a file turns invalid only after a report against one
// of its trees. A file without trees is valid.
bool ProjectTreeModel::isValidFile(QStandardItem* fileItem) const
{
  for (int row = 0; row < fileItem->rowCount(); ++row)
  {
    if (!fileItem->child(row)->data(TreeValid).toBool())
    {
      return false;
    }
  }
  return true;
}

// Returns a separate list, so a caller can remove file rows while walking it, as clearing the
// project does.
QList<QStandardItem*> ProjectTreeModel::allFileItems() const
{
  QList<QStandardItem*> files;
  for (int row = 0; row < _project_node->rowCount(); ++row)
  {
    files.append(_project_node->child(row));
  }
  return files;
}

// Lists unchanged files too, with false as the second value; callers have to look at the flag and
// not just at the path.
std::set<std::pair<QString, bool>> ProjectTreeModel::changedFiles() const
{
  std::set<std::pair<QString, bool>> files;
  for (const QStandardItem* file : allFileItems())
  {
    files.emplace(file->data(FilePath).toString(), file->data(ItemChanged).toBool());
  }
  return files;
}

QString ProjectTreeModel::projectPath() const
{
  return _project_node->data(FilePath).toString();
}

QString ProjectTreeModel::projectName() const
{
  return _project_node->data(ItemName).toString();
}

void ProjectTreeModel::setProjectPath(const QString& path)
{
  _project_node->setData(path, FilePath);
  updateProjectTooltip();
}

void ProjectTreeModel::setProjectName(const QString& name)
{
  // ItemName and the text must end up equal, because the widget recognises a rename by the
  // difference between them.
  _project_node->setData(name, ItemName);
  _project_node->setData(name, Qt::EditRole);
  updateProjectTooltip();
}

void ProjectTreeModel::updateProjectTooltip()
{
  QString tooltip = projectName();
  if (!projectPath().isEmpty())
  {
    tooltip += "\n" + projectPath();
  }
  _project_node->setToolTip(tooltip);
}

void ProjectTreeModel::setProjectChanged(bool changed)
{
  _project_node->setData(changed, ItemChanged);
}

bool ProjectTreeModel::isProjectChanged() const
{
  return _project_node->data(ItemChanged).toBool();
}

QVariant ProjectTreeModel::data(const QModelIndex& index, int role) const
{
  const QVariant stored = QStandardItemModel::data(index, role);
  // Marks are read as stored; a mark never set counts as false.
  const auto mark = [&](int markRole) { return QStandardItemModel::data(index, markRole).toBool(); };
  const int type = QStandardItemModel::data(index, ItemType).toInt();
  switch (role)
  {
    case Qt::DisplayRole:
      // The star is added for display only. The edit role falls through to the stored value, so an
      // in-place editor opens with "Main" where the view shows "Main *".
      return mark(ItemChanged) ? QVariant(stored.toString() + " *") : stored;
    case Qt::DecorationRole:
      if (type == FileRow && mark(FileHasIncludes))
      {
        return QIcon(":/resources/icons_svg/include.svg");
      }
      if (type == TreeRow && mark(IsMainTree))
      {
        return QIcon(":/resources/icons_svg/star.svg");
      }
      return stored;
    case Qt::ForegroundRole:
    {
      if (type != TreeRow)
      {
        return stored;
      }
      // Read as a QVariant to tell "never set" from "false": only an explicit false turns the tree
      // red, while a missing mark keeps the stored colour.
      const QVariant valid = QStandardItemModel::data(index, TreeValid);
      if ((valid.isValid() && !valid.toBool()) || mark(TreeHierarchyError))
      {
        return QColor(Qt::red);
      }
      return stored;
    }
    default:
      return stored;
  }
}

QMimeData* ProjectTreeModel::mimeData(const QModelIndexList& indexes) const
{
  QMimeData* mime = QStandardItemModel::mimeData(indexes);
  // The extra format names one tree or file by path and name, so it is added for a single row
  // only; with several rows just the base formats are present.
  if (mime != nullptr && indexes.size() == 1)
  {
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << indexes.front().data(FilePath) << indexes.front().data(ItemName);
    mime->setData(kTreeIdFormat, payload);
  }
  return mime;
}

std::optional<ProjectTreeModel::DraggedRow> ProjectTreeModel::decodeDraggedRow(const QMimeData* data)
{
  if (data == nullptr || !data->hasFormat(kRowsFormat))
  {
    return std::nullopt;
  }
  const QByteArray payload = data->data(kRowsFormat);
  QDataStream stream(payload);
  std::optional<DraggedRow> last;
  // Each record is row, column and role map, in the order the base class writes them. Later
  // records replace earlier ones, and an empty payload leaves nothing to return.
  while (!stream.atEnd())
  {
    DraggedRow record;
    stream >> record.row >> record.column >> record.roles;
    // Checked after every record, since a payload cut off in the middle would otherwise yield a
    // half-filled one.
    if (stream.status() != QDataStream::Ok)
    {
      return std::nullopt;
    }
    last = std::move(record);
  }
  if (!last || last->roles.value(ItemType).toInt() != TreeRow || last->roles.value(ItemName).toString().isEmpty())
  {
    return std::nullopt;
  }
  return last;
}

QStandardItem* ProjectTreeModel::fileItemAt(const QModelIndex& index) const
{
  QStandardItem* item = itemFromIndex(index);
  // Comparing with the actual file items rules out the project node, tree rows and invalid indexes
  // in one test.
  return item != nullptr && allFileItems().contains(item) ? item : nullptr;
}

bool ProjectTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                       const QModelIndex& destination_item) const
{
  // Row -1 means the drop landed on an item itself; other values mean a place between rows, which
  // is not accepted because the proxy decides the order shown.
  if (row != -1)
  {
    return false;
  }
  const QStandardItem* file = fileItemAt(destination_item);
  if (file == nullptr)
  {
    return false;
  }
  const auto dragged = decodeDraggedRow(data);
  // A tree dropped on the file it came from is refused, as the paths are equal.
  return dragged && dragged->roles.value(FilePath).toString() != file->data(FilePath).toString();
}

bool ProjectTreeModel::dropMimeData(const QMimeData* mimedata, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent)
{
  if (!canDropMimeData(mimedata, action, row, column, parent))
  {
    return false;
  }
  // The check above has decoded the same data, so the optional holds a value here.
  DraggedRow dragged = *decodeDraggedRow(mimedata);
  QStandardItem* destination = itemFromIndex(parent);
  const QString sourceFile = dragged.roles.value(FilePath).toString();
  const QString destinationFile = destination->data(FilePath).toString();
  const QString treeName = dragged.roles.value(ItemName).toString();

  // Tested before anything is inserted, so a refused drop leaves both files as they were. Names
  // must be unique in a file because trees are looked up by them.
  if (isInstancePresent(parent, treeName, {}))
  {
    ShowWarning(_widget, tr("Duplicated Behavior Tree"),
                tr("The same file can not contain multiple trees with the same name"), QMessageBox::Ok,
                QMessageBox::Ok);
    return false;
  }

  // The record still names the source file; without this the moved row would send later rename
  // requests to the wrong file.
  dragged.roles.insert(FilePath, destinationFile);
  // A file has one main tree at most: the destination keeps its own.
  bool destinationHasMain = false;
  for (int child = 0; child < destination->rowCount(); ++child)
  {
    destinationHasMain = destinationHasMain || destination->child(child)->data(IsMainTree).toBool();
  }
  // If the destination has no main tree, the moved one keeps its mark and becomes the main tree
  // there.
  if (destinationHasMain)
  {
    dragged.roles.insert(IsMainTree, false);
  }

  QByteArray payload;
  QDataStream stream(&payload, QIODevice::WriteOnly);
  stream << dragged.row << dragged.column << dragged.roles;
  // A new object with just the adjusted record; passing on the original data would insert the tree
  // with its old path and main mark.
  QMimeData moved;
  moved.setData(kRowsFormat, payload);

  // With row -1 the base class adds the tree below the destination. The source row is not removed
  // in this method, so slots of the signals below must not count on it being gone.
  const bool dropped = QStandardItemModel::dropMimeData(&moved, action, row, column, parent);
  if (dropped)
  {
    emit _widget->treeMovedBetweenFiles(sourceFile, destinationFile, treeName);
    emit _widget->fileStateChanged(sourceFile);
    emit _widget->fileStateChanged(destinationFile);
  }
  return dropped;
}
