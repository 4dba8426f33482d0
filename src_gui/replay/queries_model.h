#pragma once

#include <QAbstractTableModel>

#include <vector>

#include <vantu2/log_query.h>

// The replay's queries as a table: visibility check box, filter kind ("T" or "N"), filter text
// and a column where the view puts the colour button. The queries stay shared with the replay
// mode and the timeline, which read their order, colour and visibility. Rows are reordered by
// internal drags that carry the dragged row as "source_row".
class QueriesModel : public QAbstractTableModel
{
  Q_OBJECT

public:
  explicit QueriesModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Only the check box of column 0 can be set: it shows or hides the query in the timeline.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  Qt::DropActions supportedDropActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  // Between rows or below the last one, never onto a row.
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  // Appends the query and numbers every query's order by its row.
  void addQuery(vantu::LogQuery::Ptr query);
  // The query of a valid index, else none.
  vantu::LogQuery::Ptr query(const QModelIndex& index) const;
  // The query uid of a valid index, else -1.
  int uid(const QModelIndex& index) const;
  // Leaves the others' order as it is, gaps included, until the next addition.
  void remove(const QModelIndex& index);
  // Moves the query at `from` to `to`, the rows between shifting by one; false unless both
  // are rows and differ.
  bool move(int from, int to);
  void clear();
  void updateOrders();
  void updateSort();

  const std::vector<vantu::LogQuery::Ptr>& queries() const { return _queries; }

private:
  bool isValid(const QModelIndex& index) const;

  std::vector<vantu::LogQuery::Ptr> _queries;
};
