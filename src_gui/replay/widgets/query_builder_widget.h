#pragma once

#include <QWidget>

#include <vantu2/log_query.h>

class QItemSelection;
class QueriesModel;

namespace Ui
{
class QueryBuilderWidget;
}

// The "Query Builder" panel of the replay: builds a query from the filter field (a node type,
// or an instance path with wildcards) and lists the evaluated queries with their visibility,
// kind, filter and colour; saves and loads query files and exports their statistics. It
// evaluates nothing: a new query leaves as queryRequested and comes back, evaluated, through
// onQueryAdded.
class QueryBuilderWidget : public QWidget
{
  Q_OBJECT

public:
  explicit QueryBuilderWidget(QWidget* parent = nullptr);
  ~QueryBuilderWidget() override;

  // The filter field takes the instance path when "Instance Name" is selected, else the model
  // name.
  void setNodeFilter(const QString& instancePath, const QString& modelName);
  // Lists an evaluated query as the last row, with the next default colour unless it brings one.
  void onQueryAdded(vantu::LogQuery::Ptr query);
  // Empties the filter field and the table; emits nothing.
  void clear();

  QueriesModel* model() const { return _model; }

signals:
  void queryRequested(vantu::LogQuery::Ptr query);
  void queryRemoved(int uid);
  // Colour, visibility or order of the queries changed.
  void changed();
  // The statistics were exported to `path`; the timeline's picture goes beside them.
  void queryStatisticsExportRequested(QString path);

public slots:
  void onQueryAddRequested();
  void onSaveRequested();
  void onLoadRequested();
  void onExportStatisticsRequested();

private:
  void initConnections();
  void updateTableView();
  void setRowColorButton(int row, vantu::LogQuery::Ptr query);
  void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void onRemoveRequested();
  // Swaps the selected row with the one `offset` rows away.
  void moveSelected(int offset);
  // The row of the only selected query, or -1.
  int selectedRow() const;

  Ui::QueryBuilderWidget* ui;
  QueriesModel* _model;
};
