#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <bt_graphics/bt_node_style.h>
#include <bt_graphics/bt_types.h>
#include <vantu2/core.h>

#include "definitions.h"
#include "tree_model_business.h"
#include "widgets/tree_error.h"

class BehaviorTreeInstanceGraphModel;
class DataController;
class GraphicsWidget;
class QGraphicsProxyWidget;
class QRectF;
class QToolButton;
class QWidget;
class SplitWidget;

// The one object through which the program reaches the canvases; it holds what all canvases
// share: the current mode's flags and the per-tree node-styling hooks.
class ViewController : public QObject
{
  Q_OBJECT

public:
  // The graph models of the canvases that show a tree, first canvas first.
  using CanvasLookup = std::function<std::vector<const BehaviorTreeInstanceGraphModel*>(const TreeID&)>;

  ViewController(DataController* dataController, QWidget* parent);
  ~ViewController() override;

  // Stores the flags only; graph models and canvases read them on their next query.
  void setModeFlags(ModeFlags flags);
  const ModeFlags& modeFlags() const { return _mode_flags; }

  // Replaces an earlier hook of the tree; a null pointer removes the entry.
  void setTreeBusinessLogics(TreeID treeId, TreeModelBusiness* logics);

  // Lets the tree's hook adjust the style of a node of the tree's first canvas; any other
  // node, or a tree without hook or canvas, keeps its style.
  void updateNodeStyle(TreeID treeId, BtGraphics::NodeId nodeId, BtGraphics::BtNodeStyle& style);

  // Where the canvases of a tree are found; the split area that owns them installs it.
  void setCanvasLookup(CanvasLookup lookup);

  // Restyles every open canvas for the statuses (through statusReady).
  void showStatuses(const BT::NodeStatusMap& statuses);

  // Reads the stored port layout and applies it.
  void init();
  // Closes every tab without asking.
  void clear();
  void reorderViews();
  void reorderCurrentView();
  void zoomHomeCurrentView();
  // The first view of the tree just shown (see GraphicsWidget::zoomToStart).
  void zoomToStartCurrentView();
  void switchLayout();
  void changeLayout(BtGraphics::PortLayout layout);
  BtGraphics::PortLayout layout() const { return layout_; }

  QWidget* graphicViews() const;
  SplitWidget* splitWidget() const;
  void addButtonToOverlay(QToolButton* button);

  GraphicsWidget* currentGraphicsWidget() const;
  // Both strings empty without a current canvas.
  TreeID currentTreeId() const;
  void forEachGraphicsWidget(const std::function<void(GraphicsWidget*)>& function) const;
  bool isTreeLoaded(const TreeID& treeId) const;
  vantu::TreeNameSet getSubtreeReferencesFromGraphModel(const TreeID& treeId) const;
  void addTreeError(const TreeID& treeId, TreeError error);
  void removeTreeError(const TreeID& treeId, TreeError error);
  // Null when no canvas shows the tree.
  QGraphicsProxyWidget* addWidgetToScene(const TreeID& treeId, QWidget* widget);
  // In scene coordinates; the error "not found." when no canvas of the tree knows the uid.
  vantu::Expected<QRectF> nodeGeometry(const TreeID& treeId, vantu::UID uid) const;
  QString browseFile(const QString& title, const QString& settingsName, const QString& filters,
                     QString* selected_filter) const;

  // The trees of every canvas with nodes of the model, and the invalid ones among them.
  QList<TreeID> widgetsWithModel(const QString& modelName, QStringList* invalidWidgets) const;
  void editNodesWithModel(const TreeID& treeId, const QString& editedModelName, vantu::NodeModel::Ptr model);
  // Asks the user, when a warning is given, whether the edited model may replace the stored
  // one; changes nothing itself.
  vantu::Valid overrideNodeModel(const QString& editedModelName, vantu::NodeModel& model,
                                 const QString& warningMessage);

public slots:
  void onTreeShowRequested(const TreeID& treeId);
  void onTreeRemoved(const TreeID& treeId);
  void onProjectLoaded(const QStringList& loadedFiles);
  void onTabsChanged();
  void onTreeLoaded(const TreeID& treeId);
  void onFileLoaded(const QString& filepath, const QStringList& treeNames);
  void onTreeUpdated(TreeID treeId);
  void onTreeMoved(const TreeID& oldId, const TreeID& newId);
  void onTreeRenamed(const QString& oldName, const QString& newName, std::set<QString> filesHavingTree);
  void onSubtreeCreated(TreeID treeId, BtGraphics::NodeId rootNode, TreeID subtreeId);
  // Loads the style sheet and theme (from the resources, or from the source tree when false).
  void updateStyle(bool useResource);

  // Node search over every loaded tree: the results become the current ones of every canvas.
  // The search moves no view.
  SearchResults::Ptr searchNodes(const SearchData& data);
  // Steps to the next (or previous) hit, wrapping, and centres it; -1 without hits.
  std::int64_t nextResults(bool inverse);
  // Shows the tree that holds the node and centres its canvas on it; warns when none does.
  void onFocusOnNodeRequested(vantu::UID uid);

signals:
  void settingsUpdated();
  void styleUpdated();
  void statusReady(BT::NodeStatusMap statusMap);
  void treeUpdated(const TreeID& treeId);
  void treeIsShown(const TreeID& treeId);
  void treeClosed(const TreeID& treeId);
  void stateChanged(int mode);
  void rightPanelVisiblityChanged(bool visible);
  void layoutChanged(BtGraphics::PortLayout layout);
  void validityChanged(const TreeID& treeId, bool valid);
  void openFileRequested(QString path);
  void nodeDecorationUpdated(vantu::UID uid, QString iconPath, QString tooltip);
  void nodeInstanceUpdated(const TreeID& treeId, BtGraphics::NodeId nodeId);
  void nodeConfigRequested(const TreeID& treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance,
                           BtGraphics::ClickedArea section, int index);
  void nodeAdded(const TreeID& treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance);
  void createSubtreeRequested(const TreeID& requester, BtGraphics::NodeId rootNode,
                              const std::vector<vantu::NodeInstance::Ptr>& subtreeNodes);
  void nodePositionUpdatedInTree(const TreeID& treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance);
  void nodeDeletedInTree(const TreeID& treeId, vantu::UID uid, BT::NodeType nodeType);
  void insertNodePopupRequested(const TreeID& treeId, QPoint pos,
                                BtGraphics::NodeId outNodeId = BtGraphics::InvalidNodeId);
  void insertNodeRequested(const TreeID& treeId, const QString& modelName, QPoint pos,
                           BtGraphics::NodeId outNodeId = BtGraphics::InvalidNodeId);

private:
  void connectCanvas(GraphicsWidget* canvas);
  void onModelUpdated(const QString& name);
  // The first of the sorted hits that lies in the current canvas's tree; -1 without one.
  std::int64_t firstHitInCurrentTree(const std::vector<std::uint32_t>& nodes) const;
  vantu::Expected<TreeID> findTreeContainingNode(vantu::UID uid) const;
  const BehaviorTreeInstanceGraphModel* firstCanvas(const TreeID& treeId);

  QWidget* _parent_widget;
  DataController* _data_controller;
  QPointer<SplitWidget> _graphic_views;
  BtGraphics::PortLayout layout_ = BtGraphics::PortLayout::Horizontal;
  std::map<TreeID, TreeModelBusiness*> _tree_business_logics;
  SearchResults::Ptr _search_results;
  ModeFlags _mode_flags = NoFlags;
  CanvasLookup _canvas_lookup;
  // While a status map restyles the canvases, the first canvas of the tree last asked for: each
  // of thousands of nodes asks, and the canvases cannot change meanwhile.
  bool _showing_statuses = false;
  std::optional<std::pair<TreeID, const BehaviorTreeInstanceGraphModel*>> _first_canvas;
};
