#pragma once

#include <QJsonObject>
#include <QMargins>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QTransform>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <bt_graphics/bt_types.h>
#include <vantu2/basic_types.h>
#include <vantu2/node_instance.h>

#include "definitions.h"
#include "widgets/tree_error.h"

class BehaviorTreeInstanceGraphModel;
class DropGraphicsScene;
class ProjectData;
class QAction;
class QCompleter;
class QGraphicsProxyWidget;
class QLabel;
class QMenu;
class QMimeData;
class ViewController;

namespace BtGraphics
{
class BtGraphicsView;
}

// The canvas of one open tree: its graph model, drop scene and view, the canvas actions, the
// context menus, the clipboard, the image export and the error label.
class GraphicsWidget : public QWidget
{
  Q_OBJECT

public:
  struct GraphicsViewState
  {
    QTransform transform;
    QRectF sceneRect;
  };

  GraphicsWidget(ProjectData* instances, ViewController* viewController, QWidget* parent);
  ~GraphicsWidget() override;

  // Builds the tree without writing anything back and without an undo step.
  void loadFromTree(const TreeID& treeId);
  void onTreeIdModified(TreeID newId);
  TreeID loadedTree() const;

  BehaviorTreeInstanceGraphModel* graphModel() const { return _graphModel; }
  DropGraphicsScene* scene() const { return _scene; }
  BtGraphics::BtGraphicsView* view() const { return _view; }

  // Null on canvases built without undo and redo.
  QAction* undoAction() const { return _undoAction; }
  QAction* redoAction() const { return _redoAction; }

  void focusOnUID(unsigned uid);
  // Fits the whole tree into the view.
  void zoomHome();
  // The first view of a tree: fitted whole, unless that would draw its nodes too small to read;
  // then at half size, around the root.
  void zoomToStart();
  void updateZoomRange();
  void reorder(bool saveUndo);
  void setPortsLayout(BtGraphics::PortLayout layout);

  // Expanded copies of a changed tree are rebuilt once, the next time somebody can see them.
  void addSubtreeToUpdate(const TreeID& treeId);
  void updateSubtrees();

  void addError(TreeError error);
  void removeError(TreeError error);
  void clearAllErrors();
  const std::set<TreeError>& errors() const { return _errors; }

  // The proxy is hidden; the caller shows and places it.
  QGraphicsProxyWidget* addWidgetToScene(QWidget* widget);

  void copyItems(const std::vector<BtGraphics::NodeId>& nodes, const std::set<BtGraphics::ConnectionId>& connections);
  // The caller owns the result until it hands it to the clipboard.
  QMimeData* getMimeData(QJsonObject object) const;

  // The context menus as they would open now; null when the mode allows none.
  QMenu* createNodeMenu(BtGraphics::NodeId nodeId);
  QMenu* createConnectionMenu(BtGraphics::ConnectionId connectionId);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

public slots:
  void onStatusChange(const BT::NodeStatusMap& statusMap);
  void onStyleUpdated();
  void onNodeContextMenu(BtGraphics::NodeId nodeId, QPointF pos);
  void onConnectionContextMenu(BtGraphics::ConnectionId connectionId, QPointF pos);
  void onCopy();
  void onPaste();
  void onDeleteSelection();
  void saveImage();

signals:
  void createSubtreeRequested(BtGraphics::NodeId rootNode, std::vector<vantu::NodeInstance::Ptr> subtreeNodes);
  void openSubtreeRequested(TreeID treeId);
  void focusRequested();
  void insertNodePopupRequested(TreeID treeId, QPoint pos, BtGraphics::NodeId outNodeId = BtGraphics::InvalidNodeId);
  void insertNodeRequested(TreeID treeId, QString modelName, QPoint pos,
                           BtGraphics::NodeId outNodeId = BtGraphics::InvalidNodeId);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // A view asked for before the view had its final size is made again when it is shown.
  enum class PendingView
  {
    None,
    Home,
    Start
  };
  void updatePendingView(PendingView view);
  // The view fills the canvas within these, placed by hand: under a layout, each change of the
  // error label over it (shown, hidden, a new text) would lay out the window's widgets again, and
  // the tab widget holding the canvas then repaints all of itself.
  QMargins viewMargins() const;
  void makePendingView();
  void createActions(ModeFlags flags);
  void makeConnections();
  void placeCompleter(QCompleter* completer, QRect rect);
  void showErrors();
  void updateErrorLabelPosition();
  void updateErrorLabelStyle();
  // Menus run one event-loop turn after the click, so that nothing they lead to (a reload, a
  // closed tab) deletes an item or canvas whose handler is still running.
  void runMenuLater(QMenu* menu);
  std::string treeKey() const;

  BehaviorTreeInstanceGraphModel* _graphModel = nullptr;
  DropGraphicsScene* _scene = nullptr;
  BtGraphics::BtGraphicsView* _view = nullptr;
  QSize _viewSizeHint;
  QSet<TreeID> _updateSubTrees;
  QAction* _undoAction = nullptr;
  QAction* _redoAction = nullptr;
  QAction* _copyAction = nullptr;
  QAction* _pasteAction = nullptr;
  QAction* _deleteSelectionAction = nullptr;
  QAction* _reorderAction = nullptr;
  QAction* _saveImageAction = nullptr;
  QAction* _zoomInAction = nullptr;
  QAction* _zoomOutAction = nullptr;
  QAction* _zoomHomeAction = nullptr;
  QLabel* _error_label = nullptr;
  std::set<TreeError> _errors;
  std::unordered_map<std::string, std::pair<QUuid, QSizeF>> _pasteOffset;
  std::optional<GraphicsViewState> _savedGraphicsViewState;
  PendingView _pendingView = PendingView::None;
  bool _viewShown = false;
};
