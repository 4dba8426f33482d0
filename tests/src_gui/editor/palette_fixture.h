#pragma once

#include <QLineEdit>
#include <QModelIndex>
#include <QStandardItem>
#include <QStringList>
#include <QTreeView>

#include "editor/widgets/nodes_tree_model.h"

namespace test_support
{
// The display texts of the rows under `parent` of a view's model (the top level for none).
inline QStringList rowTexts(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
  QStringList texts;
  for (int row = 0; row < model.rowCount(parent); ++row)
  {
    texts.append(model.index(row, 0, parent).data().toString());
  }
  return texts;
}

// The texts of the model rows of one category of the palette model.
inline QStringList categoryRows(const NodesTreeModel& model, const QString& category)
{
  const QList<QStandardItem*> found = model.findItems(category, Qt::MatchExactly, 0);
  return found.isEmpty() ? QStringList() : rowTexts(model, found.first()->index());
}

// A proxy row of a palette or popup view: a category, or a model row under it.
inline QModelIndex viewRow(const QTreeView& view, const QString& category, const QString& model = {})
{
  const QAbstractItemModel* proxy = view.model();
  for (int row = 0; row < proxy->rowCount(); ++row)
  {
    const QModelIndex categoryIndex = proxy->index(row, 0);
    if (categoryIndex.data().toString() != category)
    {
      continue;
    }
    if (model.isEmpty())
    {
      return categoryIndex;
    }
    for (int child = 0; child < proxy->rowCount(categoryIndex); ++child)
    {
      if (proxy->index(child, 0, categoryIndex).data().toString() == model)
      {
        return proxy->index(child, 0, categoryIndex);
      }
    }
  }
  return {};
}
}  // namespace test_support
