/*
 * Holds a root row with tree items below it and, for selectable trees, a second column of check
 * boxes. addRootNode comes first: it sets the node that addTreeItem uses as default parent and
 * from which full file paths and the checked trees are found. What a row stands for lies in custom
 * roles on its items, and data, setData and flags map the check column's state to one of them. A
 * dragged tree carries its paths in an extra mime format.
 */
#include "widgets/tree_model.h"

#include <QDataStream>
#include <QFileInfo>
#include <QFont>
#include <QIODevice>
#include <QMimeData>

#include "widgets/split_tab_widget.h"

namespace
{
constexpr int kCheckColumn = 1;

QFont rowFont(bool bold)
{
  QFont font;
  font.setPointSize(10);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}
}  // namespace

TreeModel::TreeModel(bool selectableTrees, QObject* parent) : QStandardItemModel(parent)
{
  // The column count doubles as the selectable flag: the methods that add rows and isCheckColumn
  // test it.
  setColumnCount(selectableTrees ? 2 : 1);
}

TreeModel::~TreeModel() = default;

QVariant TreeModel::data(const QModelIndex& index, int role) const
{
  if (role == Qt::CheckStateRole && isCheckColumn(index))
  {
    // A tree never checked has no value under the role and reads as unchecked.
    return QStandardItemModel::data(index, Checked).toBool() ? int(Qt::Checked) : int(Qt::Unchecked);
  }
  return QStandardItemModel::data(index, role);
}

bool TreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
  if (role == Qt::CheckStateRole && isCheckColumn(index))
  {
    // Kept as a plain number: the view hands over the check state as an enumeration value.
    return QStandardItemModel::setData(index, value.toInt(), Checked);
  }
  return QStandardItemModel::setData(index, value, role);
}

// Adds to the standard mime data, for the first index only. The payload is two QVariants, the full
// file path and then the path below the root, so a reader must take them in that order.
QMimeData* TreeModel::mimeData(const QModelIndexList& indexes) const
{
  QMimeData* mime = QStandardItemModel::mimeData(indexes);
  if (mime == nullptr || indexes.isEmpty() || !isTreeItem(indexes.front()))
  {
    return mime;
  }
  QByteArray payload;
  QDataStream stream(&payload, QIODevice::WriteOnly);
  stream << QVariant(treeFilePath(indexes.front())) << indexes.front().data(Path);
  mime->setData(SplitTabWidget::TreeIdMimeType, payload);
  return mime;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const
{
  const Qt::ItemFlags base = QStandardItemModel::flags(index);
  return isCheckColumn(index) ? base | Qt::ItemIsUserCheckable : base;
}

QStandardItem* TreeModel::addRootNode(const QString& path)
{
  QList<QStandardItem*> row{newRootItem()};
  _root_node = row.front();
  const QFileInfo file(path);
  // A root that is a file shows just its name, while anything else shows the whole path.
  _root_node->setText(file.isFile() ? file.fileName() : path);
  _root_node->setToolTip(path);
  _root_node->setData(path, Path);
  if (columnCount() > 1)
  {
    row.append(newRootItem());
  }
  appendRow(row);
  return _root_node;
}

// Without a parent the item goes below the root node, or to the top level if there is none.
QStandardItem* TreeModel::addTreeItem(QStandardItem* parent, const QString& name, const QString& fullpath)
{
  if (parent == nullptr)
  {
    parent = _root_node != nullptr ? _root_node : invisibleRootItem();
  }
  QList<QStandardItem*> row{newTreeItem(name, fullpath)};
  // Shows the last part of the path, so "a/b/c" appears as "c"; `name` is kept only under its
  // role.
  row.front()->setText(fullpath.split('/').last());
  if (columnCount() > 1)
  {
    // The check cell carries the same roles as the name cell, so isTreeItem holds for it too and
    // its path can be read from either.
    row.append(newTreeItem(name, fullpath));
  }
  parent->appendRow(row);
  return row.front();
}

// clear() would drop the columns too, and with them the check boxes. The removed rows take the
// root item with them, so the pointer must be reset.
void TreeModel::clearAll()
{
  removeRows(0, rowCount());
  _root_node = nullptr;
}

bool TreeModel::isTreeItem(const QModelIndex& index) const
{
  return index.isValid() && index.data(IsTree).toBool();
}

QStringList TreeModel::selectedTrees() const
{
  QStringList keys;
  if (_root_node != nullptr)
  {
    collectChecked(_root_node, keys);
  }
  return keys;
}

QString TreeModel::rootAddress() const
{
  return _root_node != nullptr ? _root_node->data(Path).toString() : QString();
}

QString TreeModel::treeFilePath(const QModelIndex& index) const
{
  // A root of "/trees" and a path of "a/b" give "/trees/a/b".
  return rootAddress() + "/" + index.data(Path).toString();
}

QStandardItem* TreeModel::newRootItem() const
{
  auto* item = new QStandardItem;
  item->setFont(rowFont(true));
  // Keeps the root from being dragged or selected like a tree.
  item->setFlags(item->flags() & ~(Qt::ItemIsDragEnabled | Qt::ItemIsSelectable));
  return item;
}

QStandardItem* TreeModel::newTreeItem(const QString& name, const QString& fullpath) const
{
  auto* item = new QStandardItem;
  item->setFont(rowFont(false));
  item->setData(true, IsTree);
  item->setData(name, Name);
  item->setData(fullpath, Path);
  return item;
}

// Goes depth first, so a checked item comes before those below it. Items under an unchecked one
// are still visited.
void TreeModel::collectChecked(const QStandardItem* parent, QStringList& keys) const
{
  for (int row = 0; row < parent->rowCount(); ++row)
  {
    const QStandardItem* check = parent->child(row, kCheckColumn);
    const QStandardItem* tree = parent->child(row, 0);
    // The check cell is null in a model with a single column.
    if (check != nullptr && check->data(Checked).toBool())
    {
      keys.append(tree->data(Path).toString());
    }
    collectChecked(tree, keys);
  }
}

bool TreeModel::isCheckColumn(const QModelIndex& index) const
{
  // The root's second cell lacks the IsTree role and so gets no check box. isTreeItem calls back
  // into data, but with a role other than the check state, so the two do not recurse endlessly.
  return columnCount() > kCheckColumn && index.column() == kCheckColumn && isTreeItem(index);
}
