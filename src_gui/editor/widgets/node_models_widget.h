#pragma once

#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>
#include <set>

class FilterModel;
class NodesTreeModel;
class QMenu;

namespace Ui
{
class NodeModelsWidget;
}

// The node-model palette: the library's models by category, narrowed by a filter text. It
// changes no model itself; it reports what the user asks for.
class NodeModelsWidget : public QWidget
{
  Q_OBJECT

public:
  // `model` is not owned; the palette and the insert-node popup share it.
  NodeModelsWidget(NodesTreeModel* model, QWidget* parent);
  ~NodeModelsWidget() override;

  // The context menu, double click and buttons; only the palette has them.
  void setupEditConnections();
  // Makes the first row of that model the current one; an unknown name changes nothing.
  void selectModel(const QString& modelName);
  std::set<QString> getExistingSubtrees() const;
  // The context menu of a row of the tree view (a proxy index); null when it has none.
  std::unique_ptr<QMenu> contextMenu(const QModelIndex& index);

public slots:
  void on_leFilter_textChanged(const QString& text);
  void onTreeViewEditRequest(QModelIndex index);
  void onCustomMenu(QPoint pos);

signals:
  void createCustomModelRequested(QString type = QString());
  void cloneModelRequested(QString modelName);
  void editModelRequested(QString modelName);
  void viewModelRequested(QString modelName);
  void removeModelRequested(QString modelName);
  void removeSubtreeOrphansRequested();
  void importModelRequested();

protected:
  Ui::NodeModelsWidget* ui;
  NodesTreeModel* _model;
  FilterModel* _proxy;
};
