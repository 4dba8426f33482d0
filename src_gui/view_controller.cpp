/*
 * Opens, wires and restyles the canvases that show behavior trees. A request to show a tree goes
 * first to the split area, and only when that fails is a new canvas built for a loaded tree,
 * placed in the split area and connected. From then on the canvas's events leave as this
 * controller's signals tagged with the tree id, while statuses, styles and node changes travel the
 * other way as broadcasts. Other operations find their canvases through the split area, by tree id
 * or by visiting them all. Node styling runs through per-tree hooks, which need the canvas lookup
 * installed by the constructor and removed first by the destructor.
 */
#include "view_controller.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRectF>
#include <QSettings>
#include <QWidget>

#include <stdexcept>

#include <bt_graphics/bt_graphics_view.h>

#include "behaviortreegraphmodel.h"
#include "data_controller.h"
#include "stylesheet.h"
#include "utils/file_dialogs.h"
#include "utils/modal_dialog.h"
#include "utils/node_style.h"
#include "utils/theme_json.h"
#include "widgets/graphics_widget.h"
#include "widgets/node_model_compare_dialog.h"
#include "widgets/node_widget.h"
#include "widgets/split_widget.h"

namespace
{

// `changeLayout` writes the layout under this key as an integer and `init` reads it back; with
// another key the user's stored choice would no longer be found.
constexpr const char* PortLayoutKey = "Vantu2::PortLayout";

QString readText(const QString& path)
{
  // A file that cannot be opened gives an empty string, so callers cannot tell it from an empty
  // file.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The theme readers refuse a theme without node colours; checked first so that such a theme
// changes none of the styles.
bool themeHasNodeColours(const QString& jsonText)
{
  // Malformed JSON gives a null document, which is not an object. A missing key, or a value of
  // another type, turns into an empty object. All of these count as a theme without colours.
  const QJsonDocument document = QJsonDocument::fromJson(jsonText.toUtf8());
  return document.isObject() && !document.object().value("BehaviorTreeNodeStyle").toObject().isEmpty();
}

} // namespace

ViewController::ViewController(DataController* dataController, QWidget* parent)
  : QObject(parent), _parent_widget(parent), _data_controller(dataController)
{
  // The parent widget may delete the split area before this controller goes; the QPointer member
  // then turns null.
  _graphic_views = new SplitWidget(_parent_widget);
  // The lookup asks the split area anew on each call, so it follows canvases being opened and
  // closed. It captures `this` and must not be called once the split area is gone.
  setCanvasLookup([this](const TreeID& treeId) {
    std::vector<const BehaviorTreeInstanceGraphModel*> graphModels;
    for (const GraphicsWidget* canvas : _graphic_views->widgetsWithTreeId(treeId))
    {
      graphModels.push_back(canvas->graphModel());
    }
    return graphModels;
  });

  connect(_graphic_views, &SplitWidget::treeShowRequested, this, &ViewController::onTreeShowRequested);
  connect(_graphic_views, &SplitWidget::treeClosed, this, &ViewController::treeClosed);
  connect(_graphic_views, &SplitWidget::resetZoomRequested, this, &ViewController::zoomHomeCurrentView);

  // Without a data controller there are no project events to follow. The split area still works,
  // but `onTreeShowRequested` then refuses to open new canvases.
  if (_data_controller == nullptr)
  {
    return;
  }
  connect(_data_controller, &DataController::treeRemoved, this, &ViewController::onTreeRemoved);
  connect(_data_controller, &DataController::treeMoved, this, &ViewController::onTreeMoved);
  connect(_data_controller, &DataController::projectCleared, this, &ViewController::clear);
  connect(_data_controller, &DataController::modelUpdated, this,
          [this](const QString& name, const QString&) { onModelUpdated(name); });
}

// The canvases' graph models point at this controller and at the project data, which the main
// window deletes right after it: the split area with its canvases goes with the controller.
ViewController::~ViewController()
{
  // Emptied before the canvases are deleted: a style request made during their teardown then
  // returns early in `updateNodeStyle` instead of searching a split area that is being destroyed.
  setCanvasLookup({});
  // Null when the parent widget has already deleted it, and deleting null does nothing.
  delete _graphic_views;
}

void ViewController::setModeFlags(ModeFlags flags)
{
  _mode_flags = flags;
}

void ViewController::setTreeBusinessLogics(TreeID treeId, TreeModelBusiness* logics)
{
  // Null is never stored, so `updateNodeStyle` may call any hook it finds without a check. The
  // pointers are not owned: whoever registers a hook must remove it before deleting it.
  if (logics == nullptr)
  {
    _tree_business_logics.erase(treeId);
    return;
  }
  _tree_business_logics[treeId] = logics;
}

void ViewController::updateNodeStyle(TreeID treeId, BtGraphics::NodeId nodeId, BtGraphics::BtNodeStyle& style)
{
  // The hook is looked up first because that is cheap: trees without one cost no search for
  // canvases. The node id is then turned into a uid through the first canvas's graph model, since
  // the hook takes both.
  const auto hook = _tree_business_logics.find(treeId);
  if (hook == _tree_business_logics.end() || !_canvas_lookup)
  {
    return;
  }
  const BehaviorTreeInstanceGraphModel* first = firstCanvas(treeId);
  if (first == nullptr)
  {
    return;
  }
  const auto* info = first->getNodeInfo(nodeId);
  if (info == nullptr)
  {
    return;
  }
  hook->second->updateNodeStyle(nodeId, info->uid(), style);
}

// An empty function switches the styling hooks off, as the destructor does.
void ViewController::setCanvasLookup(CanvasLookup lookup)
{
  _canvas_lookup = std::move(lookup);
}

// The caller must have checked that a lookup is installed, as calling an empty std::function
// throws. While statuses are shown, only the last tree is remembered: a thousand requests in a row
// for tree A cost one lookup, but the sequence A, B, A costs three.
const BehaviorTreeInstanceGraphModel* ViewController::firstCanvas(const TreeID& treeId)
{
  if (_showing_statuses && _first_canvas && _first_canvas->first == treeId)
  {
    return _first_canvas->second;
  }
  const auto graphModels = _canvas_lookup(treeId);
  const BehaviorTreeInstanceGraphModel* first = graphModels.empty() ? nullptr : graphModels.front();
  if (_showing_statuses)
  {
    // A null result is remembered too, so a tree without a canvas is not searched for again at
    // every node.
    _first_canvas.emplace(treeId, first);
  }
  return first;
}

void ViewController::showStatuses(const BT::NodeStatusMap& statuses)
{
  // Directly connected slots run inside the emit, so the flag covers the whole restyling. The
  // remembered canvas is dropped afterwards because canvases may be closed from then on, which
  // would leave the pointer dangling.
  _showing_statuses = true;
  _first_canvas.reset();
  emit statusReady(statuses);
  _showing_statuses = false;
  _first_canvas.reset();
}

// Showing trees and relaying their canvases

void ViewController::onTreeShowRequested(const TreeID& treeId)
{
  if (_graphic_views->showTree(treeId))
  {
    return;
  }
  // A stray drop or a sub-tree whose tree is not loaded must not open an empty canvas.
  if (_data_controller == nullptr || _data_controller->findTree(treeId, true) == nullptr)
  {
    qWarning() << "Cannot show the tree" << treeId.toFullName() << ": it is not loaded.";
    return;
  }
  // The check above also guarantees the data controller that is dereferenced here and used as a
  // receiver in `connectCanvas`.
  auto* canvas = new GraphicsWidget(&_data_controller->instance(), this, _parent_widget);
  BehaviorTreeInstanceGraphModel* graphModel = canvas->graphModel();

  // These connections, the layout and the search results are in place before `addTreeToMain`, so
  // nodes created during that call are already relayed as `nodeAdded`.
  connect(canvas, &GraphicsWidget::insertNodePopupRequested, this, &ViewController::insertNodePopupRequested);
  connect(this, &ViewController::insertNodeRequested, canvas, &GraphicsWidget::insertNodeRequested);
  graphModel->setPortLayout(layout_);
  connect(graphModel, &BehaviorTreeInstanceGraphModel::nodeCreated, this, [this, graphModel](BtGraphics::NodeId id) {
    if (const auto* info = graphModel->getNodeInfo(id))
    {
      // The tree id is read from the graph model at each signal rather than captured, so a canvas
      // whose tree id changes reports the new one.
      emit nodeAdded(graphModel->loadedTree(), id, info->instance);
    }
  });
  connect(this, &ViewController::nodeDecorationUpdated, graphModel,
          &BehaviorTreeInstanceGraphModel::setNodeDecorationUID);
  graphModel->setSearchResults(_search_results);

  _graphic_views->addTreeToMain(canvas, treeId);
  // This acts on the current canvas, not on `canvas`, so it has to follow `addTreeToMain`.
  zoomToStartCurrentView();
  emit treeIsShown(treeId);

  // Joined after loading, so updates and validity changes signalled while the canvas was being
  // filled are not relayed.
  connectCanvas(canvas);
}

// Call it once per canvas: a second call would deliver each signal twice. The lambdas hold raw
// pointers to the canvas or its graph model, but these are also the sender or the context object,
// so the connection ends with them.
void ViewController::connectCanvas(GraphicsWidget* canvas)
{
  BehaviorTreeInstanceGraphModel* graphModel = canvas->graphModel();
  connect(this, &ViewController::statusReady, canvas, &GraphicsWidget::onStatusChange);
  connect(canvas, &GraphicsWidget::createSubtreeRequested, this,
          [this, canvas](BtGraphics::NodeId rootNode, const std::vector<vantu::NodeInstance::Ptr>& nodes) {
            emit createSubtreeRequested(canvas->loadedTree(), rootNode, nodes);
          });
  connect(canvas, &GraphicsWidget::openSubtreeRequested, this, &ViewController::onTreeShowRequested);
  connect(this, &ViewController::styleUpdated, canvas, &GraphicsWidget::onStyleUpdated);
  connect(graphModel, &BehaviorTreeInstanceGraphModel::treeValidityChanged, this,
          [this, graphModel](bool valid) { emit validityChanged(graphModel->loadedTree(), valid); });
  connect(graphModel, &BehaviorTreeInstanceGraphModel::treeUpdated, this, &ViewController::treeUpdated);
  connect(graphModel, &BehaviorTreeInstanceGraphModel::nodeModelNeeded, _data_controller,
          &DataController::onNodeModelNeeded);
  connect(graphModel, &BehaviorTreeInstanceGraphModel::nodeConfigRequested, this,
          &ViewController::nodeConfigRequested);
  // The signal reaches the graph models of all connected canvases, so each one picks out its own
  // tree before using the node id.
  connect(this, &ViewController::nodeInstanceUpdated, graphModel,
          [graphModel](const TreeID& treeId, BtGraphics::NodeId nodeId) {
            if (treeId == graphModel->loadedTree())
            {
              graphModel->onNodeInstanceUpdated(nodeId);
            }
          });
  connect(graphModel, &BehaviorTreeInstanceGraphModel::nodePositionUpdated, this,
          [this, graphModel](BtGraphics::NodeId id) {
            if (const auto* info = graphModel->getNodeInfo(id))
            {
              emit nodePositionUpdatedInTree(graphModel->loadedTree(), id, info->instance);
            }
          });
  // The uid and type come with the signal, so unlike the position relay this one needs no lookup
  // of a node that may already be gone.
  connect(graphModel, &BehaviorTreeInstanceGraphModel::nodeDeletedWithUID, this,
          [this, graphModel](vantu::UID uid, BT::NodeType type) {
            emit nodeDeletedInTree(graphModel->loadedTree(), uid, type);
          });
}

// Plain operations

void ViewController::init()
{
  // Anything but 1, including a missing or non-numeric value, gives the horizontal layout. The
  // round trip with `changeLayout` relies on Vertical having the integer value 1.
  const int stored = QSettings().value(PortLayoutKey, 0).toInt();
  changeLayout(stored == 1 ? BtGraphics::PortLayout::Vertical : BtGraphics::PortLayout::Horizontal);
}

void ViewController::clear()
{
  _graphic_views->clear();
}

void ViewController::reorderViews()
{
  forEachGraphicsWidget([](GraphicsWidget* canvas) { canvas->reorder(true); });
}

void ViewController::reorderCurrentView()
{
  if (GraphicsWidget* canvas = currentGraphicsWidget())
  {
    canvas->reorder(true);
  }
}

void ViewController::zoomHomeCurrentView()
{
  if (GraphicsWidget* canvas = currentGraphicsWidget())
  {
    canvas->zoomHome();
  }
}

void ViewController::zoomToStartCurrentView()
{
  if (GraphicsWidget* canvas = currentGraphicsWidget())
  {
    canvas->zoomToStart();
  }
}

void ViewController::switchLayout()
{
  changeLayout(layout_ == BtGraphics::PortLayout::Horizontal ? BtGraphics::PortLayout::Vertical
                                                             : BtGraphics::PortLayout::Horizontal);
}

void ViewController::changeLayout(BtGraphics::PortLayout layout)
{
  // Only a real change is announced, but the setting is written and the canvases are updated in
  // any case. With Horizontal stored at start-up, `init` therefore emits nothing. Listeners
  // already see the new value in `layout()`, while the canvases still have their old layout.
  if (layout != layout_)
  {
    layout_ = layout;
    emit layoutChanged(layout);
  }
  QSettings().setValue(PortLayoutKey, static_cast<int>(layout));
  forEachGraphicsWidget([layout](GraphicsWidget* canvas) { canvas->setPortsLayout(layout); });
}

QWidget* ViewController::graphicViews() const
{
  return _graphic_views;
}

SplitWidget* ViewController::splitWidget() const
{
  return _graphic_views;
}

void ViewController::addButtonToOverlay(QToolButton* button)
{
  _graphic_views->addButtonToOverlay(button);
}

// Null when there is no current canvas; callers must check.
GraphicsWidget* ViewController::currentGraphicsWidget() const
{
  return _graphic_views->currentView();
}

TreeID ViewController::currentTreeId() const
{
  const GraphicsWidget* canvas = currentGraphicsWidget();
  return canvas != nullptr ? canvas->loadedTree() : TreeID{};
}

void ViewController::forEachGraphicsWidget(const std::function<void(GraphicsWidget*)>& function) const
{
  _graphic_views->forEachGraphicWidget(function);
}

// True when a canvas shows the tree; a tree that the project holds but no canvas shows gives
// false.
bool ViewController::isTreeLoaded(const TreeID& treeId) const
{
  return !_graphic_views->widgetsWithTreeId(treeId).isEmpty();
}

vantu::TreeNameSet ViewController::getSubtreeReferencesFromGraphModel(const TreeID& treeId) const
{
  vantu::TreeNameSet references;
  forEachGraphicsWidget([&](GraphicsWidget* canvas) {
    if (canvas->loadedTree() == treeId)
    {
      const auto found = canvas->graphModel()->getSubtreeReferences();
      // Assigned, not merged: with several canvases on the tree the last one visited decides, and
      // with none the set stays empty.
      references = vantu::TreeNameSet(found.begin(), found.end());
    }
  });
  return references;
}

// Marks every canvas that shows the tree. Nothing is recorded here, so a canvas opened later does
// not receive the error from this call.
void ViewController::addTreeError(const TreeID& treeId, TreeError error)
{
  forEachGraphicsWidget([&](GraphicsWidget* canvas) {
    if (canvas->loadedTree() == treeId)
    {
      canvas->addError(error);
    }
  });
}

void ViewController::removeTreeError(const TreeID& treeId, TreeError error)
{
  forEachGraphicsWidget([&](GraphicsWidget* canvas) {
    if (canvas->loadedTree() == treeId)
    {
      canvas->removeError(error);
    }
  });
}

QGraphicsProxyWidget* ViewController::addWidgetToScene(const TreeID& treeId, QWidget* widget)
{
  // Only the first canvas gets the widget, as a widget can be embedded in one scene only. When
  // null is returned the widget has not been touched.
  const auto canvases = _graphic_views->widgetsWithTreeId(treeId);
  return canvases.isEmpty() ? nullptr : canvases.first()->addWidgetToScene(widget);
}

vantu::Expected<QRectF> ViewController::nodeGeometry(const TreeID& treeId, vantu::UID uid) const
{
  // The first canvas that knows the uid answers; a further one is asked only when those before it
  // lack the node.
  for (const GraphicsWidget* canvas : _graphic_views->widgetsWithTreeId(treeId))
  {
    const BehaviorTreeInstanceGraphModel* graphModel = canvas->graphModel();
    if (const auto nodeId = graphModel->nodeIdWithUID(uid))
    {
      return QRectF(graphModel->nodePosition(*nodeId), graphModel->nodeSize(*nodeId));
    }
  }
  return std::unexpected(std::string("not found."));
}

QString ViewController::browseFile(const QString& title, const QString& settingsName, const QString& filters,
                                   QString* selected_filter) const
{
  return LoadFileDialog(_parent_widget, title, filters, settingsName, selected_filter, nullptr);
}

// Tree lifecycle

void ViewController::onTreeRemoved(const TreeID& treeId)
{
  _graphic_views->onTreeRemoved(treeId);
}

void ViewController::onProjectLoaded(const QStringList& loadedFiles)
{
  _graphic_views->onProjectLoaded(loadedFiles);
}

void ViewController::onTabsChanged()
{
  _graphic_views->onTabsChanged();
}

void ViewController::onTreeLoaded(const TreeID& treeId)
{
  _graphic_views->onTreeLoaded(treeId);
}

void ViewController::onFileLoaded(const QString& filepath, const QStringList& treeNames)
{
  _graphic_views->onFileLoaded(filepath, treeNames);
}

void ViewController::onTreeMoved(const TreeID& oldId, const TreeID& newId)
{
  _graphic_views->onTreeMoved(oldId, newId);
}

void ViewController::onTreeRenamed(const QString& oldName, const QString& newName, std::set<QString> filesHavingTree)
{
  _graphic_views->onTreeRenamed(oldName, newName, std::move(filesHavingTree));
}

void ViewController::onTreeUpdated(TreeID treeId)
{
  forEachGraphicsWidget([&treeId](GraphicsWidget* canvas) {
    // Only canvases that show the tree expanded inside another one are concerned. When B changes,
    // a canvas of B itself is skipped, one of A with B expanded is refreshed, and one of A with B
    // collapsed is left alone.
    if (canvas->loadedTree() == treeId || !canvas->graphModel()->hasSubTreeExpanded(treeId))
    {
      return;
    }
    canvas->addSubtreeToUpdate(treeId);
    // A hidden canvas only notes the subtree, which saves rebuilding something nobody sees.
    if (canvas->isVisible())
    {
      canvas->updateSubtrees();
    }
  });
}

void ViewController::onSubtreeCreated(TreeID treeId, BtGraphics::NodeId rootNode, TreeID subtreeId)
{
  // The node is replaced in the first canvas of the requesting tree; without a canvas this step is
  // skipped. The new subtree must already be loaded, or the show request below only logs a
  // warning.
  const auto canvases = _graphic_views->widgetsWithTreeId(treeId);
  if (!canvases.isEmpty())
  {
    canvases.first()->graphModel()->replaceNodeWithSubtree(rootNode, subtreeId.treeName);
  }
  onTreeShowRequested(subtreeId);
  // Requested last, so that the user ends on the tree the subtree was taken from.
  onTreeShowRequested(treeId);
}

// Theme and node models

void ViewController::updateStyle(bool useResource)
{
  const QString prefix = useResource ? QString(":/resources") : QString(VANTU_RESOURCE_SOURCE_DIR);
  try
  {
    // On the window, not the application: a sheet of the application would restyle every node
    // widget of every canvas, which live outside the window's widget tree. Setting a sheet
    // re-polishes every widget it reaches, even when the text is the same; the node-editor
    // theme does not change it.
    const QString sheet = ApplyPaletteToStyleSheet(readText(prefix + "/stylesheet_light.qss"));
    // Without a parent widget there is no window to carry the sheet, and the step is skipped.
    if (QWidget* window = _parent_widget != nullptr ? _parent_widget->window() : nullptr;
        window != nullptr && sheet != window->styleSheet())
    {
      window->setStyleSheet(sheet);
    }
  }
  catch (const std::runtime_error& error)
  {
    // A failed sheet does not stop the theme below from loading.
    qWarning() << "The application style sheet could not be loaded; the previous one stays:" << error.what();
  }

  const QString theme = QSettings().value("Settings::node_editor_theme", "dark").toString();
  const QString json = ThemeJsonText(theme, prefix);
  // Checked before the first loader runs, so the graphics styles, node colours and node widgets
  // all keep the previous theme together. `styleUpdated` is not emitted then.
  if (!themeHasNodeColours(json))
  {
    qWarning() << "The theme" << theme << "could not be loaded; the previous styles stay.";
    return;
  }
  loadBtGraphicsStylesFromJson(json);
  try
  {
    TreeNodeStyle::Global().loadJSON(json);
  }
  catch (const std::runtime_error& error)
  {
    qWarning() << "The node colours of the theme" << theme << "could not be loaded:" << error.what();
  }
  NodeWidget::SetThemeStylesheet(theme, json);
  // Every theme name other than "light" gets the icons for dark themes.
  _graphic_views->updateOverlayIconsForTheme(theme != "light");
  // Emitted last, because the canvases restyle themselves in response and must find the new styles
  // in place.
  emit styleUpdated();
}

void ViewController::onModelUpdated(const QString& name)
{
  // Connected only when a data controller exists, hence no null check. The edit goes to every
  // canvas, as nodes of one model may occur in any tree.
  const auto model = _data_controller->findModel(name);
  if (!model)
  {
    qWarning() << "The updated model" << name << "is not in the library:" << QString::fromStdString(model.error());
    return;
  }
  forEachGraphicsWidget([&](GraphicsWidget* canvas) { canvas->graphModel()->editNodesWithModel(name, *model); });
}

QList<TreeID> ViewController::widgetsWithModel(const QString& modelName, QStringList* invalidWidgets) const
{
  return _graphic_views->widgetsWithModel(modelName, invalidWidgets);
}

void ViewController::editNodesWithModel(const TreeID& treeId, const QString& editedModelName,
                                        vantu::NodeModel::Ptr model)
{
  // Unlike `onModelUpdated`, this is limited to one tree, and the caller supplies the model, so it
  // need not be in the library.
  for (GraphicsWidget* canvas : _graphic_views->widgetsWithTreeId(treeId))
  {
    canvas->graphModel()->editNodesWithModel(editedModelName, model);
  }
}

vantu::Valid ViewController::overrideNodeModel(const QString& editedModelName, vantu::NodeModel& model,
                                               const QString& warningMessage)
{
  // The lookup can fail or yield a null pointer; both count as not found. An identical model is
  // also returned as an error, so a caller sees success only when there is something to replace.
  const auto stored = _data_controller->findModel(editedModelName);
  if (!stored || *stored == nullptr)
  {
    return std::unexpected(editedModelName.toStdString() + " not found.");
  }
  if ((*stored)->isSame(model))
  {
    return std::unexpected(std::string("models are the same."));
  }
  // Without a warning there is nothing to ask, and the replacement is allowed at once.
  if (warningMessage.isEmpty())
  {
    return {};
  }
  NodeModelCompareDialog dialog(**stored, model, _parent_widget);
  dialog.setWarning(warningMessage);
  dialog.setRadioEnabled(false);
  // Blocks until the user answers; any result other than Accepted counts as a refusal.
  if (RunModalDialog(dialog) == QDialog::Accepted)
  {
    return {};
  }
  return std::unexpected(std::string("Rejected by the user."));
}
