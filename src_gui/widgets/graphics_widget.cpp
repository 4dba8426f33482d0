/*
 * Shows one behavior tree on a zoomable canvas and turns user input into edits of it. The graph
 * model holds the tree, the scene draws it and the view displays the scene; this widget creates
 * all three, connects them and deletes them. Menu and shortcut handlers change the model, usually
 * rearrange the nodes and then save one undo state for the whole step. A view chosen before the
 * canvas has its final size is remembered and made again once it is shown or resized. Overlaid on
 * the view is a label listing the tree's current errors.
 */
#include "widgets/graphics_widget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGraphicsProxyWidget>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QStyle>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

#include <bt_graphics/bt_connection_item.h>
#include <bt_graphics/bt_node_item.h>
#include <bt_graphics/bt_graphics_view.h>
#include <bt_graphics/bt_scene_batch_guard.h>
#include <bt_graphics/bt_view_style.h>

#include "behaviortreegraphmodel.h"
#include "flags_lock_helper.h"
#include "utils/headless_file_answers.h"
#include "utils/message_box.h"
#include "view_controller.h"
#include "widgets/drop_graphics_scene.h"
#include "widgets/node_widget.h"
#include "widgets/tree_image_export.h"

namespace
{

constexpr const char* SaveDirKey = "GraphicsWidget::saveDir";
constexpr const char* ThemeKey = "Settings::node_editor_theme";

// The sorted names of the library's models of one type, without `exclude`.
QStringList modelNamesOfType(const vantu::NodeModelLibrary& library, BT::NodeType type, const std::string& exclude)
{
  // Entries without a model are skipped. The morph menu passes the node's own model as `exclude`;
  // the insert menus pass an empty string to list the whole type.
  QStringList names;
  for (const auto& [name, model] : library)
  {
    if (model != nullptr && model->type == type && name != exclude)
    {
      names.append(QString::fromStdString(name));
    }
  }
  names.sort(Qt::CaseSensitive);
  names.removeDuplicates();
  return names;
}

// What zoomHome fits into the view.
QRectF homeRect(const BtGraphics::BtGraphicsScene& scene)
{
  // setHeight keeps the top edge, so the extra room is added below the tree. A tree 400 high gives
  // 480, while one 100 high gives 300 rather than 120.
  QRectF rect = scene.treeBoundingRect();
  rect.setHeight(std::max(rect.height() * 1.2, 300.0));
  return rect;
}

// Applied on top of an exact fit, so a tenth of the view's span stays free around the tree.
constexpr double kHomeMargin = 0.9;
// Fitting shrinks a tree into the view but never enlarges it.
constexpr double kMaxFitScale = 1.0;
// The first view of a tree too large to read when fitted whole: half size, well above the scale
// below which the canvas draws nodes without their contents.
constexpr double kStartScale = 0.5;
static_assert(kStartScale > BtGraphics::MinimumDetailScale);
// The share of the view left between its edge and the root in that view.
constexpr double kStartRootMargin = 0.05;

} // namespace

GraphicsWidget::GraphicsWidget(ProjectData* instances, ViewController* viewController, QWidget* parent)
  : QWidget(parent)
{
  // The scene is constructed on the model and the view on the scene, which fixes this order; the
  // model learns its scene only afterwards, through setScene.
  _graphModel = new BehaviorTreeInstanceGraphModel(instances, viewController);
  _scene = new DropGraphicsScene(_graphModel, nullptr);
  _graphModel->setScene(_scene);
  _view = new BtGraphics::BtGraphicsView(_scene, this);
  _view->setObjectName("graphicsView");
  _view->installEventFilter(this);

  connect(this, &GraphicsWidget::insertNodeRequested, this,
          [this](const TreeID& treeId, const QString& modelName, QPoint pos, BtGraphics::NodeId outNodeId) {
            // The request carries the tree it was made for. If another tree has been loaded since
            // the pop-up was opened, the node must not land in that one. `pos` is in screen
            // coordinates, the counterpart of what insertNodePopupRequested sends out.
            if (treeId != loadedTree())
            {
              return;
            }
            const QPointF scenePos = _view->mapToScene(_view->mapFromGlobal(pos));
            _graphModel->dropNode(modelName, scenePos, outNodeId);
          });

  // Needs both the view, which receives the actions, and the model, whose undo stack makes the
  // undo and redo actions.
  createActions(viewController->modeFlags());

  _view->setMinimumSize(200, 200);
  // Before a tree narrows its scene, the view asks for as much of the screen as Qt gives a view.
  _viewSizeHint = _view->sizeHint().expandedTo(_view->minimumSize());

  _error_label = new QLabel(this);
  _error_label->setAlignment(Qt::AlignCenter);
  updateErrorLabelStyle();
  _error_label->hide();

  // Comes last because a validity signal from the model writes to the error label, which must
  // exist by then.
  makeConnections();
}

GraphicsWidget::~GraphicsWidget()
{
  // The scene owns the node items: the graph model forgets them before the scene takes them away.
  _graphModel->clearModel();
  // The view is a child of this widget, so Qt would otherwise delete it only after this body, when
  // its scene is already gone. The scene in turn goes before the model it was built on.
  delete _view;
  delete _scene;
  delete _graphModel;
}

void GraphicsWidget::createActions(ModeFlags flags)
{
  // Makes an action owned by this widget. With `onView` it is also added to the view, which a
  // shortcut needs in order to fire; Qt::WidgetShortcut then limits it to the time the view itself
  // has the focus.
  const auto makeAction = [this](const QString& text, const QString& icon, const QList<QKeySequence>& keys,
                                 Qt::ShortcutContext context, bool onView) {
    auto* action = new QAction(text, this);
    if (!icon.isEmpty())
    {
      action->setIcon(QIcon(icon));
    }
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    if (onView)
    {
      _view->addAction(action);
    }
    return action;
  };
  // Takes just the platform's first binding for a standard key. The check for an empty list
  // matters because a platform may define none, and first() must not be called on an empty list.
  const auto first = [](QKeySequence::StandardKey key) {
    const auto bindings = QKeySequence::keyBindings(key);
    return bindings.isEmpty() ? QList<QKeySequence>{} : QList<QKeySequence>{bindings.first()};
  };

  // Undo and redo come from the model's undo stack, which keeps their enabled state in step with
  // its contents. Unlike the actions built by makeAction, they are not added to the view here.
  if (flags.testFlag(UndoRedo))
  {
    _undoAction = _graphModel->undoStack()->createUndoAction(this, QString());
    _undoAction->setShortcuts(QKeySequence::Undo);
    _undoAction->setIcon(QIcon(":/resources/icons_svg/undo.svg"));
    _redoAction = _graphModel->undoStack()->createRedoAction(this, QString());
    _redoAction->setShortcuts(QKeySequence::Redo);
    _redoAction->setIcon(QIcon(":/resources/icons_svg/redo.svg"));
  }
  if (flags.testFlag(CopyPaste))
  {
    _copyAction = makeAction("&Copy", ":/resources/icons_svg/copy.svg", QKeySequence::keyBindings(QKeySequence::Copy),
                             Qt::WidgetShortcut, true);
    connect(_copyAction, &QAction::triggered, this, &GraphicsWidget::onCopy);
    _pasteAction = makeAction("&Paste", ":/resources/icons_svg/clipboard.svg",
                              QKeySequence::keyBindings(QKeySequence::Paste), Qt::WidgetShortcut, true);
    connect(_pasteAction, &QAction::triggered, this, &GraphicsWidget::onPaste);
    _deleteSelectionAction = makeAction("&Delete", ":/resources/icons_svg/delete_x.svg",
                                        first(QKeySequence::Delete), Qt::WidgetShortcut, true);
    connect(_deleteSelectionAction, &QAction::triggered, this, &GraphicsWidget::onDeleteSelection);
  }
  if (flags.testFlag(UndoRedo))
  {
    // Depends on the UndoRedo mode because it records an undo state. Ctrl+A is taken for arranging
    // in the whole window, so it is not available there for selecting everything.
    _reorderAction = makeAction("&Reorder", ":/resources/icons_svg/magic-wand.svg",
                                {QKeySequence(Qt::CTRL | Qt::Key_A)}, Qt::WindowShortcut, true);
    _reorderAction->setToolTip("Auto-arrange nodes (Ctrl+A)");
    connect(_reorderAction, &QAction::triggered, this, [this] { reorder(true); });
  }
  _saveImageAction = makeAction("&Save Image", ":/resources/icons_svg/camera.svg", {}, Qt::WindowShortcut, true);
  _saveImageAction->setToolTip("Save the current tree as either SVG, PNG or JPG");
  connect(_saveImageAction, &QAction::triggered, this, &GraphicsWidget::saveImage);

  auto zoomInKeys = first(QKeySequence::ZoomIn);
  // On many keyboards plus is typed as Shift and the equals key, so Ctrl+= lets the user zoom in
  // without Shift.
  zoomInKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Equal));
  _zoomInAction = makeAction("Zoom In", {}, zoomInKeys, Qt::WindowShortcut, true);
  _zoomInAction->setToolTip("Zoom In (Ctrl++)");
  connect(_zoomInAction, &QAction::triggered, _view, &BtGraphics::BtGraphicsView::scaleUp);
  _zoomOutAction = makeAction("Zoom Out", {}, first(QKeySequence::ZoomOut), Qt::WindowShortcut, true);
  _zoomOutAction->setToolTip("Zoom Out (Ctrl+-)");
  connect(_zoomOutAction, &QAction::triggered, _view, &BtGraphics::BtGraphicsView::scaleDown);
  _zoomHomeAction = makeAction("Zoom to Fit", {}, {QKeySequence(Qt::CTRL | Qt::Key_0)}, Qt::WindowShortcut, true);
  _zoomHomeAction->setToolTip("Zoom to Fit (Ctrl+0)");
  connect(_zoomHomeAction, &QAction::triggered, this, &GraphicsWidget::zoomHome);
}

void GraphicsWidget::makeConnections()
{
  connect(_graphModel, &BehaviorTreeInstanceGraphModel::treeValidityChanged, this, [this](bool valid) {
    valid ? removeError(NODE_NOT_CONNECTED) : addError(NODE_NOT_CONNECTED);
  });
  connect(_scene, &BtGraphics::BtGraphicsScene::nodeContextMenu, this, &GraphicsWidget::onNodeContextMenu);
  connect(_scene, &BtGraphics::BtGraphicsScene::connectionContextMenu, this,
          &GraphicsWidget::onConnectionContextMenu);
  // Selecting a node hands the keyboard focus to its embedded widget. A node without a widget at
  // that moment is selected without a change of focus.
  connect(_scene, &BtGraphics::BtGraphicsScene::nodeSelected, this, [this](BtGraphics::NodeId nodeId) {
    if (NodeWidget* widget = _graphModel->nodeWidget(nodeId))
    {
      widget->setFocus(Qt::OtherFocusReason);
    }
  });
  // Queued, so the highlight is cleared after the view has finished handling the press rather than
  // in the middle of it.
  connect(
    _view, &BtGraphics::BtGraphicsView::voidPressed, this, [this] { _graphModel->clearPortsHighlight(); },
    Qt::QueuedConnection);
  connect(_graphModel, &BehaviorTreeInstanceGraphModel::selectNodeRequested, this,
          [this](BtGraphics::NodeId nodeId, bool selected) { _scene->selectNode(nodeId, selected); });
  // The scene reports its own coordinates, but the pop-up is placed on the screen, hence the two
  // mappings: scene to view, then view to global.
  connect(_scene, &BtGraphics::BtGraphicsScene::nodeInsertRequested, this,
          [this](QPointF scenePos, BtGraphics::NodeId outNodeId) {
            emit insertNodePopupRequested(loadedTree(), _view->mapToGlobal(_view->mapFromScene(scenePos)), outNodeId);
          });
  // Queued, so the tree's bounds are measured once control is back in the event loop and not while
  // the scene is still handling the move.
  connect(_scene, &BtGraphics::BtGraphicsScene::nodeMoved, this, &GraphicsWidget::updateZoomRange,
          Qt::QueuedConnection);
  connect(_graphModel, &BehaviorTreeInstanceGraphModel::openSubtree, this, &GraphicsWidget::openSubtreeRequested);
  connect(_graphModel, &BehaviorTreeInstanceGraphModel::showCompleter, this, &GraphicsWidget::placeCompleter);
}

void GraphicsWidget::placeCompleter(QCompleter* completer, QRect rect)
{
  // complete() opens the popup and places it by its own rules, so it must run before the geometry
  // is set below. The popup keeps the height it got there; only its corner and width are replaced,
  // the corner being mapped from scene to screen.
  completer->complete(QRect());
  QAbstractItemView* popup = completer->popup();
  QFont font = popup->font();
  font.setPointSize(14);
  popup->setFont(font);
  const QPoint corner = _view->mapToGlobal(_view->mapFromScene(QPointF(rect.topLeft())));
  popup->setGeometry(corner.x(), corner.y(), rect.width(), popup->height());
}

void GraphicsWidget::loadFromTree(const TreeID& treeId)
{
  // Building the tree is not an edit by the user, so synchronisation and undo recording are off
  // during it. Both come back on at the end even if the tree could not be built, since that error
  // is only logged.
  _graphModel->setTreeSyncEnabled(false);
  _graphModel->setUndoStackEnabled(false);
  // A large tree is built over turns of the event loop. Drawn half built, before it is arranged,
  // its edges reach across the whole laid-out width and take far longer to draw than the build.
  _view->viewport()->setUpdatesEnabled(false);
  _scene->clearScene();
  _graphModel->clearModel();
  // With a repaint of the whole scene pending, the scene does not track what each new item
  // dirties: a shown canvas would otherwise walk every item built so far at each turn.
  _scene->update();
  // Lives until the function returns and so spans the whole build; it has to be declared before
  // initializeTree.
  const NodeWidget::SettingsBatch settings;
  if (const auto built = _graphModel->initializeTree(treeId); !built)
  {
    qWarning() << "Tree" << treeId.toFullName() << "could not be shown:" << QString::fromStdString(built.error());
  }
  _view->viewport()->setUpdatesEnabled(true);
  _graphModel->setTreeSyncEnabled(true);
  _graphModel->setUndoStackEnabled(true);
}

void GraphicsWidget::onTreeIdModified(TreeID newId)
{
  try
  {
    // A std::logic_error is logged and stops here: the caller gets no sign that the tree kept its
    // former ID.
    _graphModel->modifyTreeId(newId);
  }
  catch (const std::logic_error& error)
  {
    qWarning() << "The canvas keeps its tree" << loadedTree().toFullName() << ":" << error.what();
  }
}

TreeID GraphicsWidget::loadedTree() const
{
  return _graphModel->loadedTree();
}

void GraphicsWidget::focusOnUID(unsigned uid)
{
  const auto nodeId = _graphModel->nodeIdWithUID(uid);
  if (!nodeId)
  {
    return;
  }
  const auto* info = _graphModel->getNodeInfo(*nodeId);
  if (info == nullptr)
  {
    return;
  }
  // Frames the node with one node size of room on each side. A node at (100, 50) of size 40 x 20
  // gives a rectangle from (60, 30) to (180, 90), whose centre (120, 60) is also the node's
  // centre.
  const QSizeF size = info->geometry_data.size;
  const QPointF topLeft = info->geometry_data.pos - QPointF(size.width(), size.height());
  const QRectF rect(topLeft, QSizeF(3 * size.width(), 3 * size.height()));
  _view->setSceneRect(rect);
  _view->fitInView(rect, Qt::KeepAspectRatio);
  _view->centerOn(rect.center());
  // Steps back after the fit, so that more of the surroundings is visible than the framed
  // rectangle alone.
  _view->scale(0.7, 0.7);
}

void GraphicsWidget::zoomHome()
{
  const QRectF rect = homeRect(*_scene);
  _view->setSceneRect(rect);
  // The margin is applied before the limit is tested: a fit at scale 2 becomes 1.8 and is then cut
  // to 1, while a fit at 0.5 becomes 0.45 and stays.
  _view->fitInView(rect, Qt::KeepAspectRatio);
  _view->scale(kHomeMargin, kHomeMargin);
  // A small tree fitted would be drawn larger than life.
  if (_view->getScale() > kMaxFitScale)
  {
    _view->setTransform(QTransform::fromScale(kMaxFitScale, kMaxFitScale));
    _view->centerOn(rect.center());
  }
  // On a view with its final size this clears the pending view, which is what ends the repetition
  // started by makePendingView.
  updatePendingView(PendingView::Home);
}

void GraphicsWidget::zoomToStart()
{
  const QRectF rect = homeRect(*_scene);
  const QSizeF viewport = _view->viewport()->size();
  // The scale zoomHome would reach, before its limit. In a 1000 x 800 viewport a rectangle of 4000
  // x 1200 gives 0.9 * min(0.25, 0.67) = 0.225, too small to read, so the view starts at the root;
  // one of 1500 x 1000 gives 0.6 and is fitted whole.
  const double fit = kHomeMargin * std::min(viewport.width() / rect.width(), viewport.height() / rect.height());
  const auto* root = _graphModel->getNodeInfo(_graphModel->getRootNodeId());
  if (fit >= kStartScale || root == nullptr || root->item == nullptr)
  {
    zoomHome();
    // zoomHome has just recorded Home. Start replaces it, so that the choice between the two views
    // is made afresh when the final size is known.
    updatePendingView(PendingView::Start);
    return;
  }
  _view->setSceneRect(rect);
  _view->setTransform(QTransform::fromScale(kStartScale, kStartScale));
  // The tree grows away from its root: the root goes near the edge it grows from.
  const QRectF rootRect = root->item->sceneBoundingRect();
  // The part of the scene the viewport shows at the starting scale: 1000 pixels at 0.5 cover 2000
  // scene units.
  const QSizeF visible = viewport / kStartScale;
  QPointF centre = rootRect.center();
  if (_graphModel->portLayout() == BtGraphics::PortLayout::Horizontal)
  {
    // Moves the centre so the root's left edge lies 5% in from the view's edge. With 2000 units
    // visible the centre is 900 past that edge, so the view begins 100 units before it. The
    // vertical layout does the same with the top.
    centre.setX(rootRect.left() + visible.width() * (0.5 - kStartRootMargin));
  }
  else
  {
    centre.setY(rootRect.top() + visible.height() * (0.5 - kStartRootMargin));
  }
  _view->centerOn(centre);
  updatePendingView(PendingView::Start);
}

void GraphicsWidget::updatePendingView(PendingView view)
{
  // A view not laid out yet fits against a provisional size; make the view again once it is shown.
  const bool provisional = !_view->isVisible() || _view->viewport()->rect().isEmpty();
  // Each zoom ends here, so a view made at the final size replaces whatever was pending with None.
  _pendingView = provisional ? view : PendingView::None;
}

void GraphicsWidget::makePendingView()
{
  if (_pendingView == PendingView::Start)
  {
    zoomToStart();
  }
  else if (_pendingView == PendingView::Home)
  {
    zoomHome();
  }
}

void GraphicsWidget::updateZoomRange()
{
  // An empty tree or a view without a size would make the division below meaningless, so the range
  // then stays as it is.
  const QRectF bounds = _scene->treeBoundingRect();
  const double viewWidth = _view->width();
  const double viewHeight = _view->height();
  if (bounds.width() <= 0 || bounds.height() <= 0 || viewWidth <= 0 || viewHeight <= 0)
  {
    return;
  }
  double minimum = 0;
  double maximum = 0;
  _view->getScaleRange(minimum, maximum);
  // Lets the user zoom out until the tree takes three quarters of the width or half of the height,
  // whichever needs the smaller scale. An 800 x 600 view and a tree of 4000 x 1200 give min(0.15,
  // 0.25) = 0.15. The minimum is only lowered, so a small tree leaves the range alone.
  const double fit = std::min(0.75 * viewWidth / bounds.width(), 0.5 * viewHeight / bounds.height());
  if (minimum > fit)
  {
    _view->setScaleRange(fit, maximum);
  }
}

void GraphicsWidget::reorder(bool saveUndo)
{
  {
    // The lock covers the arranging and the zoom and ends with the inner block, so it is released
    // before the undo state is saved.
    FlagsLockHelper lock(_graphModel, true, true);
    _graphModel->autoArrangeNodes(_graphModel->getRootNodeId());
    // Arranged, a large tree is as unreadable fitted whole as when it was opened.
    zoomToStart();
  }
  // Callers that have just edited the tree pass false and save a state of their own afterwards, so
  // the edit and the arranging form one undo step.
  if (saveUndo)
  {
    _graphModel->saveUndoState(REORDER, QVariant());
  }
}

void GraphicsWidget::setPortsLayout(BtGraphics::PortLayout layout)
{
  _graphModel->saveUndoState(REORDER, QVariant());
  _graphModel->setPortLayout(layout);
  _graphModel->reload(true);
  // The fit and the zoom range both read the tree's bounds, so they follow the reload under the
  // new layout.
  zoomHome();
  updateZoomRange();
}

void GraphicsWidget::addSubtreeToUpdate(const TreeID& treeId)
{
  // A set, so a subtree reported several times before the next updateSubtrees is refreshed once.
  _updateSubTrees.insert(treeId);
}

void GraphicsWidget::updateSubtrees()
{
  // The set is emptied before the loop. A subtree added while the updates run waits for the next
  // call instead of changing the set being walked.
  const QSet<TreeID> pending = std::exchange(_updateSubTrees, {});
  for (const TreeID& treeId : pending)
  {
    _graphModel->onSubTreeUpdated(treeId);
  }
}

void GraphicsWidget::addError(TreeError error)
{
  // insert reports whether the error is new; a repeated one leaves the label as it is.
  if (!_errors.insert(error).second)
  {
    return;
  }
  showErrors();
}

void GraphicsWidget::removeError(TreeError error)
{
  if (_errors.erase(error) == 0)
  {
    return;
  }
  // With errors left, the label must be rewritten, as its text still names the one just removed.
  if (_errors.empty())
  {
    _error_label->hide();
    return;
  }
  showErrors();
}

void GraphicsWidget::clearAllErrors()
{
  _errors.clear();
  _error_label->hide();
}

void GraphicsWidget::showErrors()
{
  _error_label->setText(treeErrorsText(_errors));
  _error_label->adjustSize();
  _error_label->show();
  updateErrorLabelPosition();
}

void GraphicsWidget::updateErrorLabelPosition()
{
  // The label is in no layout, so it is sized and placed by hand and raised above the view, which
  // covers the same area.
  _error_label->adjustSize();
  _error_label->move(10, 10);
  _error_label->raise();
}

void GraphicsWidget::updateErrorLabelStyle()
{
  // Read from the settings at each call, so a change of theme takes effect when onStyleUpdated
  // comes here. A value other than "light" gets the dark colours.
  const bool light = QSettings().value(ThemeKey, "dark").toString() == "light";
  const QString background = light ? "rgb(255, 193, 7)" : "rgb(180, 130, 60)";
  const QString text = light ? "rgb(33, 37, 41)" : "white";
  _error_label->setStyleSheet(QString("QLabel {  background-color: %1;  color: %2;  padding: 8px 16px;  "
                                      "font-weight: bold;  border-radius: 4px;}")
                                .arg(background, text));
  // The style sheet sets padding and a bold font, both of which change the size the text needs.
  _error_label->adjustSize();
}

QGraphicsProxyWidget* GraphicsWidget::addWidgetToScene(QWidget* widget)
{
  QGraphicsProxyWidget* proxy = _scene->addOverlayWidget(widget);
  proxy->setZValue(50);
  // The proxy starts hidden; the caller has to show it.
  proxy->hide();
  return proxy;
}

void GraphicsWidget::onStatusChange(const BT::NodeStatusMap& statusMap)
{
  _graphModel->setNodeStatus(statusMap);
}

void GraphicsWidget::onStyleUpdated()
{
  emit _graphModel->styleUpdated();
  // The view holds its own brush, so it needs the new background colour set again in addition to
  // the signal the model emits.
  _view->setBackgroundBrush(QBrush(BtGraphics::defaultViewStyle().BackgroundColor));
  updateErrorLabelStyle();
}

bool GraphicsWidget::eventFilter(QObject* watched, QEvent* event)
{
  if (watched != _view)
  {
    return QWidget::eventFilter(watched, event);
  }
  switch (event->type())
  {
  case QEvent::Hide:
    // A view that was never shown has no viewport worth keeping.
    if (!_viewShown)
    {
      return false;
    }
    // Keeps zoom and scene rectangle for the next Show. Returning true stops the event here,
    // before the view's own handler.
    _savedGraphicsViewState = GraphicsViewState{_view->transform(), _view->sceneRect()};
    return true;
  case QEvent::Show:
    _viewShown = true;
    // A pending view outranks the saved one, which was taken at a provisional size. Returning
    // false lets the view handle its Show event as usual.
    if (_pendingView != PendingView::None)
    {
      // The layouts give the view its final size once the show has run through.
      _savedGraphicsViewState.reset();
      QTimer::singleShot(0, this, &GraphicsWidget::makePendingView);
      return false;
    }
    if (_savedGraphicsViewState)
    {
      // False makes this transform replace the current one; true would multiply the two and add up
      // the zoom at each show.
      _view->setTransform(_savedGraphicsViewState->transform, false);
      _view->setSceneRect(_savedGraphicsViewState->sceneRect);
      _savedGraphicsViewState.reset();
      return true;
    }
    return false;
  case QEvent::FocusIn:
    // Only a click asks for the focus. Focus given by code or by the Tab key emits nothing.
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
    {
      emit focusRequested();
    }
    return false;
  default:
    return false;
  }
}

void GraphicsWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
  // The event is in this widget's coordinates and the view is inset by the margins, so the
  // position is mapped before it is used to look up an item.
  const QPoint viewPos = _view->mapFrom(this, event->position().toPoint());
  if (_view->itemAt(viewPos) != nullptr)
  {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  // A double click on empty canvas has no node to start from, which InvalidNodeId tells the
  // receiver.
  emit insertNodePopupRequested(loadedTree(), _view->mapToGlobal(viewPos), BtGraphics::InvalidNodeId);
}

QMargins GraphicsWidget::viewMargins() const
{
  // Those a layout would leave.
  const QStyle* style = this->style();
  return {style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this),
          style->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, this),
          style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, this),
          style->pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, this)};
}

QSize GraphicsWidget::sizeHint() const
{
  // Uses the hint stored by the constructor rather than the view's current one, which would follow
  // the size of the loaded scene.
  return _viewSizeHint.grownBy(viewMargins());
}

QSize GraphicsWidget::minimumSizeHint() const
{
  return _view->minimumSize().grownBy(viewMargins());
}

void GraphicsWidget::resizeEvent(QResizeEvent* event)
{
  // The view is placed first because the zoom range and the pending view are both computed from
  // its size. No layout does this, so the margins here must be the ones the size hints add.
  _view->setGeometry(rect().marginsRemoved(viewMargins()));
  QWidget::resizeEvent(event);
  updateZoomRange();
  if (_view->isVisible())
  {
    makePendingView();
  }
  updateErrorLabelPosition();
}

// Context menus

void GraphicsWidget::runMenuLater(QMenu* menu)
{
  // Null is how the menu builders say that no menu applies.
  if (menu == nullptr)
  {
    return;
  }
  // The menu belongs to the view and may be deleted with it before the timer fires; the guarded
  // pointer then turns null and nothing is run.
  QPointer<QMenu> guard(menu);
  // exec() runs its own event loop until the menu closes. Starting it from a timer lets the scene
  // finish handling the click that asked for the menu.
  QTimer::singleShot(0, this, [guard] {
    if (guard != nullptr)
    {
      guard->exec(QCursor::pos());
      guard->deleteLater();
    }
  });
}

void GraphicsWidget::onNodeContextMenu(BtGraphics::NodeId nodeId, QPointF /*pos*/)
{
  runMenuLater(createNodeMenu(nodeId));
}

void GraphicsWidget::onConnectionContextMenu(BtGraphics::ConnectionId connectionId, QPointF /*pos*/)
{
  runMenuLater(createConnectionMenu(connectionId));
}

QMenu* GraphicsWidget::createNodeMenu(BtGraphics::NodeId nodeId)
{
  const auto* info = _graphModel->getNodeInfo(nodeId);
  if (!_graphModel->flags().testFlag(ContextMenuNode) || info == nullptr || info->model() == nullptr)
  {
    return nullptr;
  }
  // The handlers below capture the node's ID and not `info`, since they run later, when that
  // pointer may no longer be valid.
  auto* menu = new QMenu(_view);

  QMenu* morph = menu->addMenu(QIcon(":/resources/icons_svg/change.svg"), "Morph Into...");
  const auto library = _graphModel->modelLibrary();
  if (library != nullptr)
  {
    for (const QString& name : modelNamesOfType(*library, info->model()->type, info->model()->name))
    {
      connect(morph->addAction(name), &QAction::triggered, this, [this, nodeId, name] {
        // Arranging and the undo state follow only a replacement that worked, so a refused one
        // leaves no empty undo step.
        if (_graphModel->replaceNodeModel(nodeId, name.toStdString()))
        {
          reorder(false);
          _graphModel->saveUndoState(EDIT_NODE, QVariant());
        }
      });
    }
  }

  connect(menu->addAction(QIcon(":/resources/icons_svg/delete_x.svg"), "Remove"), &QAction::triggered, this,
          [this, nodeId] {
            _graphModel->deleteNode(nodeId);
            _graphModel->saveUndoState(REMOVE_SELECTION, QVariant());
          });

  const auto edges = _graphModel->allConnectionIds(nodeId);
  // Removing a node and joining its neighbours is clear only with one edge in and one edge out. A
  // leaf has a single edge, and a root with two children has two edges but none coming in, so
  // neither gets this entry.
  const bool oneParentOneChild =
    edges.size() == 2 &&
    std::count_if(edges.begin(), edges.end(), [nodeId](const auto& edge) { return edge.inNodeId == nodeId; }) == 1 &&
    std::count_if(edges.begin(), edges.end(), [nodeId](const auto& edge) { return edge.outNodeId == nodeId; }) == 1;
  if (oneParentOneChild)
  {
    QAction* smart = menu->addAction(QIcon(":/resources/icons_svg/delete_smart.svg"), "Remove and Connect");
    smart->setToolTip("Remove node but preserve parent-child connection");
    connect(smart, &QAction::triggered, this, [this, nodeId] {
      if (_graphModel->deleteNodeKeepConnection(nodeId))
      {
        reorder(false);
        _graphModel->saveUndoState(REMOVE_SELECTION, QVariant());
      }
    });
  }

  connect(menu->addAction(QIcon(":/resources/icons_svg/tree_add.svg"), "Create subtree here"), &QAction::triggered,
          this, [this, nodeId] {
            std::vector<vantu::NodeInstance::Ptr> nodes;
            // Collects the nodes for the new subtree. They are only handed over by signal; the
            // tree itself is not changed here.
            if (_graphModel->getNodeChildren(nodeId, nodes))
            {
              emit createSubtreeRequested(nodeId, nodes);
            }
            else
            {
              ShowWarning(this, "Error", "The subtree is not valid!", QMessageBox::Ok, QMessageBox::Ok);
            }
          });

  connect(menu->addAction(QIcon(":/resources/icons_svg/copy.svg"), "&Copy"), &QAction::triggered, this,
          [this, nodeId] { copyItems({nodeId}, {}); });
  return menu;
}

QMenu* GraphicsWidget::createConnectionMenu(BtGraphics::ConnectionId connectionId)
{
  if (!_graphModel->flags().testFlag(ContextMenuNode))
  {
    return nullptr;
  }
  auto* menu = new QMenu(_view);
  const auto library = _graphModel->modelLibrary();
  for (const BT::NodeType type : {BT::NodeType::DECORATOR, BT::NodeType::CONTROL})
  {
    QMenu* submenu = menu->addMenu(QString("Insert %1Node").arg(BT::toStr(type)));
    // Without a library, or with no model of the type, the submenu is still listed but disabled
    // below.
    const QStringList names = library != nullptr ? modelNamesOfType(*library, type, {}) : QStringList();
    for (const QString& name : names)
    {
      connect(submenu->addAction(name), &QAction::triggered, this, [this, connectionId, name] {
        _graphModel->insertNodeInConnection(connectionId, name);
        reorder(false);
        _graphModel->saveUndoState(ADD_NODE, QVariant());
      });
    }
    submenu->setEnabled(!names.isEmpty());
  }
  return menu;
}

// Clipboard

std::string GraphicsWidget::treeKey() const
{
  // Keys the paste offsets by full tree name, so each tree counts its repeated pastes separately.
  return loadedTree().toFullName().toStdString();
}

void GraphicsWidget::onCopy()
{
  const auto nodes = _scene->selectedNodeIds();
  // Selected connections alone are not copied: without a node the clipboard keeps what it had.
  if (nodes.empty())
  {
    return;
  }
  std::set<BtGraphics::ConnectionId> connections;
  for (const auto* item : _scene->selectedConnections())
  {
    connections.insert(item->connectionId());
  }
  copyItems(nodes, connections);
}

void GraphicsWidget::copyItems(const std::vector<BtGraphics::NodeId>& nodes,
                               const std::set<BtGraphics::ConnectionId>& connections)
{
  if (nodes.empty())
  {
    return;
  }
  QMimeData* mime = getMimeData(_graphModel->saveNodesAndConnections(nodes, connections, false));
  // Plain text for pasting outside the canvas, taken from the first node. An instance "check" of
  // model "Condition" gives "check [Condition]"; if both names are equal, the name appears once.
  if (const auto* info = _graphModel->getNodeInfo(nodes.front()); info != nullptr && info->instance != nullptr)
  {
    QString text = QString::fromStdString(info->instance->instance_name);
    const auto model = info->model();
    if (model != nullptr && model->name != info->instance->instance_name)
    {
      text += QString(" [%1]").arg(QString::fromStdString(model->name));
    }
    mime->setText(text);
  }
  // The clipboard takes ownership of the MIME object, so it is not deleted here.
  QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

QMimeData* GraphicsWidget::getMimeData(QJsonObject object) const
{
  auto* mime = new QMimeData;
  mime->setData("nodedata", QJsonDocument(object).toJson(QJsonDocument::Indented));
  // A new ID for each copy. onPaste compares it to tell a repeated paste from the first paste of a
  // newer copy.
  mime->setData("uid", QUuid::createUuid().toByteArray(QUuid::WithBraces));
  mime->setData("source", loadedTree().toFullName().toUtf8());
  return mime;
}

void GraphicsWidget::onPaste()
{
  const QMimeData* mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (mime == nullptr || !mime->hasFormat("nodedata"))
  {
    return;
  }
  QJsonObject object = QJsonDocument::fromJson(mime->data("nodedata")).object();
  const QPoint cursor = _view->mapFromGlobal(QCursor::pos());
  // With the cursor over the view, the nodes go to that spot and the stored offset is neither used
  // nor changed.
  if (QRect(0, 0, _view->width(), _view->height()).contains(cursor))
  {
    _graphModel->pasteNodes(object, _view->mapToScene(cursor));
    return;
  }
  const QUuid uid = QUuid::fromString(QString::fromLatin1(mime->data("uid")));
  const std::string key = treeKey();
  auto entry = _pasteOffset[key];
  // Repeated pastes of one copy are staggered: the first is offset by (50, 50), the second by
  // (100, 100). A different ID means a new copy, so the count starts again and its first paste is
  // at (50, 50).
  if (entry.first != uid)
  {
    entry = {uid, QSizeF(0, 0)};
  }
  entry.second += QSizeF(50, 50);
  _pasteOffset[key] = entry;
  _graphModel->pasteNodes(object, entry.second);
}

void GraphicsWidget::onDeleteSelection()
{
  // The IDs are gathered before anything is deleted, because the selection changes as items
  // disappear.
  const auto nodes = _scene->selectedNodeIds();
  std::vector<BtGraphics::ConnectionId> connections;
  for (const auto* item : _scene->selectedConnections())
  {
    connections.push_back(item->connectionId());
  }
  if (nodes.empty() && connections.empty())
  {
    return;
  }
  {
    // The guard is given the number of items affected, nodes and connections together. It ends
    // with this block, before the undo state is saved. Selected connections are deleted first,
    // while the nodes at their ends still exist.
    BtGraphics::BtSceneBatchGuard guard(_scene, _graphModel->itemsOfNodes(nodes.size()) + connections.size());
    for (const auto& connection : connections)
    {
      _graphModel->deleteConnection(connection);
    }
    _graphModel->deleteNodes(nodes);
  }
  // Recorded after the deletion so that the step holds the change and undo restores the nodes.
  _graphModel->saveUndoState(REMOVE_SELECTION, QVariant());
}

// Image export

void GraphicsWidget::saveImage()
{
  const QString start = QSettings().value(SaveDirKey, QCoreApplication::applicationDirPath()).toString();
  const QString caption = "Save image";
  // In headless mode a prepared answer stands in for the dialog. In both cases an empty path means
  // cancelled, and nothing is built or saved.
  const QString chosen = IsHeadlessMode() ? TakeFileDialogAnswer(caption)
                                          : QFileDialog::getSaveFileName(this, caption, start,
                                                                         "SVG (*.svg);;PNG (*.png);;JPG (*.jpg)");
  if (chosen.isEmpty())
  {
    return;
  }
  const QString path = imagePathWithSuffix(chosen);
  // A picture shows every node as seen, not only those the view has shown so far.
  _graphModel->makeAllNodeWidgets();
  const auto saved = saveSceneImage(*_scene, path, BtGraphics::defaultViewStyle().BackgroundColor);
  // Runs before the result is examined, so the widgets made for the picture are released after a
  // failed save too.
  _graphModel->releaseUnseenWidgets();
  if (!saved)
  {
    ShowWarning(this, caption, QString::fromStdString(saved.error()), QMessageBox::Ok, QMessageBox::Ok);
  }
  // Stores the full file path, also after a failed save, so the next dialog opens in that folder
  // with that file name proposed.
  QSettings().setValue(SaveDirKey, path);
}
