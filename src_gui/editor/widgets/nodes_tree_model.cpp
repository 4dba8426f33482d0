/*
 * Keeps the library's models as a two-level item tree and supplies the drag data for them. The
 * constructor creates the fixed categories and records them by text in a map, which adding and
 * removing use to find the right branch. The items belong to the model, and the map merely points
 * at them, so the categories must stay in place as long as it lives.
 */
#include "editor/widgets/nodes_tree_model.h"

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QMimeData>
#include <QStandardItem>

#include <bt_graphics/bt_graphics_scene.h>
#include <vantu2/basic_types.h>

namespace
{
QFont itemFont(int weight)
{
  QFont font;
  font.setPointSize(10);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}
}  // namespace

NodesTreeModel::NodesTreeModel(QObject* parent) : QStandardItemModel(parent)
{
  for (const BT::NodeType type : {BT::NodeType::ACTION, BT::NodeType::CONDITION, BT::NodeType::CONTROL,
                                  BT::NodeType::DECORATOR, BT::NodeType::SUBTREE})
  {
    const QString text = QString::fromUtf8(BT::toStr(type));
    auto* category = new QStandardItem(text);
    category->setFont(itemFont(700));
    // Headings cannot be selected, renamed in place or dragged, which leaves the model rows as the
    // ones a user can pick.
    category->setFlags(category->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled));
    appendRow(category);
    _typeNodes.insert(text, category);
  }
}

void NodesTreeModel::addModel(const QString& modelName, const QString& type, bool isBuiltin, bool editable)
{
  auto* item = new QStandardItem(modelName);
  item->setData(modelName, ModelNameID);
  item->setData(editable, ModelEditable);
  item->setData(isBuiltin, ModelBuiltin);
  item->setFont(itemFont(400));
  item->setForeground(QBrush(isBuiltin ? Qt::black : Qt::blue));
  if (editable)
  {
    item->setIcon(QIcon(":/resources/icons_svg/pencil-1.svg"));
  }
  // This stops typing over the name in the view; the ModelEditable role is separate and tells the
  // widget whether to offer editing or viewing.
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  addModel(item, type);
}

void NodesTreeModel::addModel(QStandardItem* item, const QString& type)
{
  QStandardItem* category = _typeNodes.value(type);
  if (category == nullptr)
  {
    delete item;
    return;
  }
  // The rows stay in order, so the new one goes after every name that does not sort after it
  // (as a stable sort would put it) and nothing else moves.
  const QString name = item->text();
  // Binary search for the first name that sorts after the new one. Adding "C" to A, C, C, E:
  // middle 2 is "C", so first becomes 3; middle 3 is "E", so last becomes 3, and the item goes to
  // row 3.
  int first = 0;
  int last = category->rowCount();
  while (first < last)
  {
    const int middle = first + (last - first) / 2;
    if (QString::compare(name, category->child(middle)->text(), Qt::CaseSensitive) < 0)
    {
      last = middle;
    }
    else
    {
      first = middle + 1;
    }
  }
  category->insertRow(first, item);
}

void NodesTreeModel::removeModel(const QString& modelName, const QString& type)
{
  QStandardItem* category = _typeNodes.value(type);
  if (category == nullptr)
  {
    return;
  }
  for (int row = 0; row < category->rowCount(); ++row)
  {
    if (category->child(row)->data(ModelNameID).toString() == modelName)
    {
      // removeRow also deletes the item, so no pointer to it may be used afterwards.
      category->removeRow(row);
      return;
    }
  }
}

QMimeData* NodesTreeModel::mimeData(const QModelIndexList& indexes) const
{
  auto* data = new QMimeData();
  if (!indexes.isEmpty() && indexes.first().parent().isValid())
  {
    data->setData(BtGraphics::BtGraphicsScene::ModelNameMimeType, indexes.first().data(ModelNameID).toString().toUtf8());
  }
  return data;
}
