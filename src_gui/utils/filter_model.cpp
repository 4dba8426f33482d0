/*
 * Filters a tree by looking up from a row to its ancestors and, if they do not settle it, down
 * through its children to the leaves.
 */
#include "utils/filter_model.h"

FilterModel::FilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
  setFilterKeyColumn(0);
}

void FilterModel::setFilter(const QString& text)
{
  filter = text;
  invalidateFilter();
}

void FilterModel::setFilterLevel(int level)
{
  // Does not refilter by itself; the new level reaches the rows with the next invalidation, such
  // as the one in setFilter().
  _filter_level = level;
}

bool FilterModel::filterAccepted(const QModelIndex& source_index) const
{
  const QString text = source_index.isValid() ? source_index.data(Qt::DisplayRole).toString() : QString();
  return text.contains(filter, Qt::CaseInsensitive);
}

bool FilterModel::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const
{
  int parent_level = 0;
  bool ancestor_matches = false;
  for (QModelIndex ancestor = source_parent; ancestor.isValid(); ancestor = ancestor.parent())
  {
    ++parent_level;
    ancestor_matches = ancestor_matches || filterAccepted(ancestor);
  }
  // The level is compared with the number of ancestors: at level 2, rows with none or one stay,
  // and a row with two is tested.
  if (filter.isEmpty() || parent_level < _filter_level || ancestor_matches)
  {
    return true;
  }

  const QModelIndex index = sourceModel()->index(source_row, filterKeyColumn(), source_parent);
  const int children = sourceModel()->rowCount(index);
  if (children == 0)
  {
    return filterAccepted(index);
  }
  // A matching row with children is kept through its children, which then have a matching ancestor.
  for (int row = 0; row < children; ++row)
  {
    if (filterAcceptsRow(row, index))
    {
      return true;
    }
  }
  return false;
}
