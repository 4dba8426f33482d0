/*
 * Manages one or two tab widgets of tree canvases, side by side in a splitter when there are two.
 * One of them is the main one: new trees open there, and the single tool bar and view overlay
 * travel to it through setMainTabWidget. Signals from the tab widgets lead to the handlers for
 * splitting, merging, moving and closing, and pages enter a tab widget through addTab. Emptying
 * one of two tab widgets merges them, so closing or moving a tab can change the list of tab
 * widgets during the call. Titles depend on all open trees and are recomputed after such changes.
 */
#include "widgets/split_widget.h"

#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QSpacerItem>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "behaviortreegraphmodel.h"
#include "ui_tool_widget.h"
#include "ui_view_overlay_widget.h"
#include "utils/message_box.h"
#include "widgets/graphics_widget.h"
#include "widgets/split_tab_widget.h"

namespace
{

constexpr const char* OverlayButtonStyle =
  "QToolButton { border: 0px solid;  }\n"
  "QToolButton:hover { border: 1px solid rgb(46, 194, 126); border-radius: 2px; }\n"
  "QToolButton:pressed { border: 2px solid rgb(46, 194, 126); border-radius: 4px; }";

// The key is the one PreferenceDialog writes. A custom theme counts as not light.
bool lightThemeStored()
{
  return QSettings().value("Settings::node_editor_theme", "dark").toString() == "light";
}

// The paths come from dynamic properties of the button. Without a dark path the button keeps its
// icon; without a light path the dark icon serves both themes.
void chooseOverlayIcon(QToolButton* button, bool light)
{
  const QString dark = button->property("darkIconPath").toString();
  if (dark.isEmpty())
  {
    return;
  }
  const QString lightPath = button->property("lightIconPath").toString();
  button->setIcon(QIcon(light && !lightPath.isEmpty() ? lightPath : dark));
}

} // namespace

SplitWidget::SplitWidget(QWidget* parent)
  : QWidget(parent)
{
  auto* mainLayout = new QVBoxLayout(this);
  mainLayout->setObjectName("mainLayout");
  setStyleSheet(":focus { border: none; outline: none;}");

  // These two widgets have no parent yet; setMainTabWidget places them in a tab widget. They must
  // exist before createTabWidget runs at the end of the constructor.
  _tools_widget = new QWidget;
  _tools_widget_ui = new Ui::toolWidget;
  _tools_widget_ui->setupUi(_tools_widget);
  _tools_widget_ui->buttonSplit->setToolTip("Split");
  _view_overlay_widget = new QWidget;
  _view_overlay_widget_ui = new Ui::viewOverlayWidget;
  _view_overlay_widget_ui->setupUi(_view_overlay_widget);

  // One button serves both ways: a tab widget accepts a split while it is alone, so otherwise the
  // click means merge. The main tab widget is looked up at the click, and mode 0 splits without
  // moving a tab.
  connect(_tools_widget_ui->buttonSplit, &QToolButton::clicked, this, [this] {
    if (_tab_widget_current->acceptSplit())
    {
      emit _tab_widget_current->splitRequested(0, _tab_widget_current->currentIndex());
    }
    else
    {
      emit _tab_widget_current->mergeRequested();
    }
  });
  connect(_view_overlay_widget_ui->buttonZoom, &QToolButton::clicked, this, &SplitWidget::resetZoomRequested);

  mainLayout->addWidget(createTabWidget());
}

SplitWidget::~SplitWidget()
{
  // No merge while closing down: a tab widget detached for a later deletion would outlive the
  // event loop, and its canvases with it.
  for (SplitTabWidget* tab : _tab_widgets)
  {
    tab->blockSignals(true);
  }
  clear();
  // The ui structs hold mere pointers. Deleting the two widgets themselves also takes them out of
  // the tab widget that holds them, so they are not deleted twice.
  delete _tools_widget_ui;
  delete _view_overlay_widget_ui;
  delete _tools_widget;
  delete _view_overlay_widget;
}

SplitTabWidget* SplitWidget::createTabWidget()
{
  auto* tab = new SplitTabWidget(this);
  // This layout lies over the pages and carries the view overlay while the tab widget is the main
  // one.
  auto* ownLayout = new QVBoxLayout(tab);
  ownLayout->setContentsMargins(0, 40, 10, 0);

  connect(tab->tabBar(), &QTabBar::customContextMenuRequested, this,
          [this, tab](const QPoint& pos) { onCustomMenu(tab, pos); });
  // False means that closing an invalid tree asks first.
  connect(tab, &QTabWidget::tabCloseRequested, this, [this, tab](int index) { onTabClosed(tab, index, false); });
  connect(tab, &QTabWidget::currentChanged, this, &SplitWidget::onCurrentChanged);
  connect(tab, &SplitTabWidget::mergeRequested, this, [this, tab] { onMergeRequested(tab); });
  connect(tab, &SplitTabWidget::splitRequested, this,
          [this, tab](int mode, int index) { onSplitRequested(tab, mode, index); });
  connect(tab, &SplitTabWidget::moveTabRequested, this,
          [this, tab](SplitTabWidget* source, int sourceIndex, int index) {
            // The index comes from drag data and may match no page, which gives null. The source
            // must also be one of this widget's own tab widgets.
            QWidget* page = source->widget(sourceIndex);
            if (page != nullptr && _tab_widgets.contains(source))
            {
              addTab(tab, index, page, source->tabText(sourceIndex), true);
            }
          });
  connect(tab, &SplitTabWidget::treeShowRequested, this, [this](SplitTabWidget* self, const TreeID& treeId) {
    // The drop target becomes the main tab widget first, so a tree opened by addTreeToMain in
    // response lands where it was dropped.
    setMainTabWidget(self);
    emit treeShowRequested(treeId);
  });

  _tab_widgets.append(tab);
  tab->installEventFilter(this);
  // The first tab widget becomes the main one at once, so _tab_widget_current is set from
  // construction on. A second starts empty and waits.
  if (tab->count() > 0 || _tab_widget_current == nullptr)
  {
    setMainTabWidget(tab);
  }
  return tab;
}

void SplitWidget::clear()
{
  // A copy is walked, because closing the last tab of one tab widget can merge it away and change
  // _tab_widgets.
  const QList<SplitTabWidget*> tabs = _tab_widgets;
  for (SplitTabWidget* tab : tabs)
  {
    // Going down keeps the remaining indexes valid as tabs disappear.
    for (int i = tab->count() - 1; i >= 0; --i)
    {
      onTabClosed(tab, i, true);
    }
  }
}

GraphicsWidget* SplitWidget::currentView() const
{
  // Null when no tab is open or the page is not a canvas.
  return qobject_cast<GraphicsWidget*>(_tab_widget_current->currentWidget());
}

// Moves the shared tool bar and overlay from the old main tab widget to the new one. Calling it
// with the present main one moves nothing but still refreshes the buttons.
void SplitWidget::setMainTabWidget(SplitTabWidget* tab)
{
  if (_tab_widget_current != nullptr && _tab_widget_current != tab)
  {
    if (_tab_widget_current->cornerWidget(Qt::TopRightCorner) == _tools_widget)
    {
      _tab_widget_current->setCornerWidget(nullptr, Qt::TopRightCorner);
    }
    // Taking the tool bar back as a child of this widget keeps it alive if the old tab widget is
    // deleted, as happens after a merge.
    _tools_widget->setParent(this);
    _tools_widget->hide();
    QLayout* ownLayout = _tab_widget_current->layout();
    // Empties the old layout of its items and any other widget, but spares the overlay, which is
    // used again. Deleting a layout item does not delete its widget.
    while (QLayoutItem* item = ownLayout->takeAt(0))
    {
      if (QWidget* widget = item->widget(); widget != nullptr && widget != _view_overlay_widget)
      {
        delete widget;
      }
      delete item;
    }
    _view_overlay_widget->setParent(this);
    _view_overlay_widget->hide();
  }
  if (_tab_widget_current != tab)
  {
    _tab_widget_current = tab;
    auto* ownLayout = static_cast<QVBoxLayout*>(tab->layout());
    ownLayout->addWidget(_view_overlay_widget, 0, Qt::AlignRight);
    // The expanding spacer below pushes the overlay to the top.
    ownLayout->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    _view_overlay_widget->setVisible(tab->count() > 0);
    tab->setCornerWidget(_tools_widget, Qt::TopRightCorner);
  }
  onCurrentChanged();
}

// Refreshes the shared buttons for the canvas shown in the main tab widget. It also runs when the
// other tab widget changes its page, and still looks at the main one.
void SplitWidget::onCurrentChanged()
{
  GraphicsWidget* canvas = currentView();
  if (canvas == nullptr)
  {
    _tools_widget->hide();
    _view_overlay_widget->hide();
    return;
  }
  canvas->updateSubtrees();
  canvas->graphModel()->updateSearch();
  for (const auto& [button, action] :
       {std::pair{_tools_widget_ui->buttonUndo, canvas->undoAction()},
        std::pair{_tools_widget_ui->buttonRedo, canvas->redoAction()}})
  {
    // The previous canvas's action is taken off first, otherwise it would stay attached to the
    // button beside the new one. A canvas without the action hides the button.
    if (QAction* shown = button->defaultAction(); shown != nullptr)
    {
      button->removeAction(shown);
    }
    if (action != nullptr)
    {
      button->setDefaultAction(action);
      button->show();
    }
    else
    {
      button->hide();
    }
  }
  _tools_widget_ui->buttonSplit->show();
  _tools_widget->show();
  _view_overlay_widget->show();
}

bool SplitWidget::eventFilter(QObject* watched, QEvent* event)
{
  auto* tab = qobject_cast<SplitTabWidget*>(watched);
  // A press on the tab bar arrives here as the copy that SplitTabWidget posts to itself. Presses
  // inside a canvas do not come this way; its focusRequested signal does the same job. An empty
  // tab widget does not become the main one.
  if (tab != nullptr && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && tab->count() > 0)
  {
    setMainTabWidget(tab);
    tab->setFocus();
  }
  return QWidget::eventFilter(watched, event);
}

QList<QWidget*> SplitWidget::allWidgets() const
{
  QList<QWidget*> widgets;
  for (const SplitTabWidget* tab : _tab_widgets)
  {
    for (int i = 0; i < tab->count(); ++i)
    {
      widgets.append(tab->widget(i));
    }
  }
  return widgets;
}

void SplitWidget::forEachGraphicWidget(const std::function<void(GraphicsWidget*)>& function) const
{
  // The list of pages is built before the first call, so a callback that changes tabs does not
  // disturb the walk. The callers that close trees still collect them first and close afterwards.
  for (QWidget* page : allWidgets())
  {
    if (auto* canvas = qobject_cast<GraphicsWidget*>(page))
    {
      function(canvas);
    }
  }
}

GraphicsWidget* SplitWidget::widgetWithTreeId(SplitTabWidget* tab, const TreeID& treeId) const
{
  const int index = findTabIndex(tab, treeId);
  return index >= 0 ? qobject_cast<GraphicsWidget*>(tab->widget(index)) : nullptr;
}

// The main tab widget's canvas comes first, then those of the others, with at most one from each
// tab widget.
QList<GraphicsWidget*> SplitWidget::widgetsWithTreeId(const TreeID& treeId) const
{
  QList<GraphicsWidget*> canvases;
  if (GraphicsWidget* canvas = widgetWithTreeId(_tab_widget_current, treeId))
  {
    canvases.append(canvas);
  }
  for (SplitTabWidget* tab : _tab_widgets)
  {
    if (tab == _tab_widget_current)
    {
      continue;
    }
    if (GraphicsWidget* canvas = widgetWithTreeId(tab, treeId))
    {
      canvases.append(canvas);
    }
  }
  return canvases;
}

// The visible page leads the result: with tabs A, B and C all holding the node and B shown, the
// order is B, A, C.
QList<GraphicsWidget*> SplitWidget::widgetsWithUID(SplitTabWidget* tab, vantu::UID uid) const
{
  QList<GraphicsWidget*> canvases;
  // The null test covers pages that are not canvases and an empty tab widget.
  const auto holds = [uid](const GraphicsWidget* canvas) {
    return canvas != nullptr && canvas->graphModel()->nodeIdWithUID(uid).has_value();
  };
  auto* current = qobject_cast<GraphicsWidget*>(tab->currentWidget());
  if (holds(current))
  {
    canvases.append(current);
  }
  for (int i = 0; i < tab->count(); ++i)
  {
    auto* canvas = qobject_cast<GraphicsWidget*>(tab->widget(i));
    if (canvas != current && holds(canvas))
    {
      canvases.append(canvas);
    }
  }
  return canvases;
}

QList<GraphicsWidget*> SplitWidget::widgetsWithUID(vantu::UID uid) const
{
  QList<GraphicsWidget*> canvases = widgetsWithUID(_tab_widget_current, uid);
  for (SplitTabWidget* tab : _tab_widgets)
  {
    if (tab != _tab_widget_current)
    {
      canvases.append(widgetsWithUID(tab, uid));
    }
  }
  return canvases;
}

// Returns the trees that use the model. If a list is passed, trees in an invalid state are added
// to it as well, in the form "main.xml/MainTree"; it may be null.
QList<TreeID> SplitWidget::widgetsWithModel(SplitTabWidget* tab, const QString& editedModelName,
                                            QStringList* invalidWidgets) const
{
  QList<TreeID> trees;
  for (int i = 0; i < tab->count(); ++i)
  {
    auto* canvas = qobject_cast<GraphicsWidget*>(tab->widget(i));
    if (canvas == nullptr || !canvas->graphModel()->hasNodesWithModel(editedModelName))
    {
      continue;
    }
    const TreeID treeId = canvas->loadedTree();
    trees.append(treeId);
    if (invalidWidgets != nullptr && !canvas->graphModel()->isTreeStateValid())
    {
      invalidWidgets->append(QFileInfo(treeId.filePath).fileName() + "/" + treeId.treeName);
    }
  }
  return trees;
}

QList<TreeID> SplitWidget::widgetsWithModel(const QString& editedModelName, QStringList* invalidWidgets) const
{
  QList<TreeID> trees;
  for (SplitTabWidget* tab : _tab_widgets)
  {
    trees.append(widgetsWithModel(tab, editedModelName, invalidWidgets));
  }
  return trees;
}

// Gives the first match, or -1 when the tree is not open in this tab widget.
int SplitWidget::findTabIndex(SplitTabWidget* tab, const TreeID& treeId) const
{
  for (int i = 0; i < tab->count(); ++i)
  {
    const auto* canvas = qobject_cast<GraphicsWidget*>(tab->widget(i));
    if (canvas != nullptr && canvas->loadedTree() == treeId)
    {
      return i;
    }
  }
  return -1;
}

QMap<SplitTabWidget*, int> SplitWidget::findTabIndex(const TreeID& treeId) const
{
  // Tab widgets without the tree are left out. The map is ordered by pointer value, so its order
  // says nothing about left and right.
  QMap<SplitTabWidget*, int> indexes;
  for (SplitTabWidget* tab : _tab_widgets)
  {
    if (const int index = findTabIndex(tab, treeId); index >= 0)
    {
      indexes.insert(tab, index);
    }
  }
  return indexes;
}

// Returns false when the caller has to open the tree. The main tab widget is preferred; a tree
// open just in the other one counts only while duplicates are forbidden, and that tab widget then
// becomes the main one. With duplicates allowed the result is false, so a second copy can be
// opened.
bool SplitWidget::showTree(const TreeID& treeId)
{
  SplitTabWidget* chosen = nullptr;
  int index = -1;
  for (SplitTabWidget* tab : _tab_widgets)
  {
    const int found = findTabIndex(tab, treeId);
    if (found < 0)
    {
      continue;
    }
    if (tab == _tab_widget_current)
    {
      chosen = tab;
      index = found;
      break;
    }
    if (!_duplicates_allowed && chosen == nullptr)
    {
      chosen = tab;
      index = found;
    }
  }
  if (chosen == nullptr)
  {
    return false;
  }
  chosen->setCurrentIndex(index);
  if (!_duplicates_allowed)
  {
    setMainTabWidget(chosen);
  }
  return true;
}

void SplitWidget::addTreeToMain(GraphicsWidget* canvas, const TreeID& treeId)
{
  // Loading comes first, because addTab reads the loaded tree for the title, the tool tip and the
  // returned index.
  canvas->loadFromTree(treeId);
  const int index = addTab(_tab_widget_current, -1, canvas, treeId.treeName, true);
  _tab_widget_current->setCurrentIndex(index);
  connect(canvas, &GraphicsWidget::focusRequested, this, [this, canvas] {
    // The tab widget is searched for at the time of the signal, since a drag or a merge may have
    // moved the canvas since it was added.
    for (QObject* ancestor = canvas->parent(); ancestor != nullptr; ancestor = ancestor->parent())
    {
      if (auto* tab = qobject_cast<SplitTabWidget*>(ancestor))
      {
        setMainTabWidget(tab);
        return;
      }
    }
  });
}

// Inserts a page, which also takes it out of the tab widget it was in, and returns its index. With
// duplicates allowed, a page of the same title gives way or wins, as the last argument says.
// Adding a second B at the end of A, B, C with overwriting gives A, C, B and returns 2.
int SplitWidget::addTab(SplitTabWidget* tab, int index, QWidget* widget, const QString& text, bool overwriteDupliate)
{
  int existing = -1;
  if (_duplicates_allowed)
  {
    for (int i = 0; i < tab->count() && existing < 0; ++i)
    {
      if (tab->tabText(i) == text && tab->widget(i) != widget)
      {
        existing = i;
      }
    }
  }
  QWidget* existingPage = existing >= 0 ? tab->widget(existing) : nullptr;
  // Inserting before removing keeps the target from becoming empty in between, which would ask for
  // a merge.
  int inserted = tab->insertTab(index, widget, text);
  if (existingPage != nullptr)
  {
    QWidget* removed = overwriteDupliate ? existingPage : widget;
    // The position is looked up again because the insertion may have shifted it.
    tab->removeTab(tab->indexOf(removed));
    removed->deleteLater();
    inserted = tab->indexOf(overwriteDupliate ? widget : existingPage);
  }
  onTabsChanged();

  int result = index < 0 ? tab->count() - 1 : inserted;
  // The index is searched by tree in the end, for whichever page survived.
  if (auto* canvas = qobject_cast<GraphicsWidget*>(existingPage != nullptr && !overwriteDupliate ? existingPage : widget))
  {
    const TreeID treeId = canvas->loadedTree();
    result = findTabIndex(tab, treeId);
    setTabToolTip(tab, result, treeId);
  }
  return result;
}

void SplitWidget::setTabToolTip(SplitTabWidget* tab, int index, const TreeID& treeId)
{
  if (index < 0)
  {
    return;
  }
  // A leading colon marks a Qt resource, whose path would tell the user little: ":/demo/cross.xml"
  // shows as "cross".
  const QString tip = treeId.filePath.startsWith(':') ? QFileInfo(treeId.filePath).completeBaseName() : treeId.filePath;
  tab->setTabToolTip(index, tip);
}

void SplitWidget::onTabsChanged()
{
  // Names are counted over both tab widgets. "Main" open from a.xml and b.xml becomes "a/Main" and
  // "b/Main"; once one closes, the other is plain "Main" again, so all titles are set anew.
  QHash<QString, int> nameCounts;
  forEachGraphicWidget([&nameCounts](GraphicsWidget* canvas) { ++nameCounts[canvas->loadedTree().treeName]; });
  for (SplitTabWidget* tab : _tab_widgets)
  {
    for (int i = 0; i < tab->count(); ++i)
    {
      const auto* canvas = qobject_cast<GraphicsWidget*>(tab->widget(i));
      if (canvas == nullptr)
      {
        continue;
      }
      const TreeID treeId = canvas->loadedTree();
      const QString title = nameCounts.value(treeId.treeName) > 1
                              ? QFileInfo(treeId.filePath).completeBaseName() + "/" + treeId.treeName
                              : treeId.treeName;
      tab->setTabText(i, title);
    }
  }
}

// Closes one tab, asking first if the tree is invalid and the close is not forced. It may end in a
// merge, because removing the last tab makes the tab widget request one.
void SplitWidget::onTabClosed(SplitTabWidget* tab, int tabIndex, bool forceCloseTabs)
{
  QWidget* page = tab->widget(tabIndex);
  if (page == nullptr)
  {
    return;
  }
  const int current = tab->currentIndex();
  if (auto* canvas = qobject_cast<GraphicsWidget*>(page))
  {
    if (!forceCloseTabs && !canvas->graphModel()->isTreeStateValid())
    {
      // The tab in question is brought to the front while the user decides, and the earlier one
      // comes back afterwards. An answer other than Yes keeps the tab.
      tab->setCurrentIndex(tabIndex);
      const auto answer = ShowWarning(this, "Closing invalid tree?",
                                      "The tree is in an invalid state.\nIf you close the tab, all the changes will be "
                                      "lost. Continue?",
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
      tab->setCurrentIndex(current);
      if (answer != QMessageBox::Yes)
      {
        return;
      }
    }
    // Announced while the tab still exists. The index is looked up again below, since a listener
    // may have changed the tabs.
    emit treeClosed(canvas->loadedTree());
    tab->removeTab(tab->indexOf(canvas));
    // The close may come from inside the canvas's own call chain (a menu, an editor reaction).
    canvas->deleteLater();
  }
  else
  {
    tab->removeTab(tabIndex);
  }
  onTabsChanged();
}

void SplitWidget::onCustomMenu(SplitTabWidget* tab, const QPoint& pos)
{
  // The position is relative to the tab bar, as are the rectangles it is tested against.
  int clicked = -1;
  for (int i = 0; i < tab->count() && clicked < 0; ++i)
  {
    if (tab->tabBar()->tabRect(i).contains(pos))
    {
      clicked = i;
    }
  }
  auto* menu = new QMenu(this);
  connect(menu->addAction("&Close other tabs"), &QAction::triggered, this, [this, tab, clicked] {
    // Going down keeps the clicked index valid until the tabs above it are gone, and those below
    // it are then met in order.
    for (int i = tab->count() - 1; i >= 0; --i)
    {
      if (i != clicked)
      {
        onTabClosed(tab, i, false);
      }
    }
  });
  connect(menu->addAction("&Close all tabs"), &QAction::triggered, this, [this, tab] {
    for (int i = tab->count() - 1; i >= 0; --i)
    {
      onTabClosed(tab, i, true);
    }
  });
  menu->exec(tab->tabBar()->mapToGlobal(pos));
  menu->deleteLater();
}

// Opens the second tab widget beside the given one: on the left for mode -1, otherwise on the
// right. Mode 0 moves no tab. A third is refused.
void SplitWidget::onSplitRequested(SplitTabWidget* tab, int mode, int tabIndex)
{
  if (_tab_widgets.size() >= 2)
  {
    return;
  }
  _splitter = new QSplitter(Qt::Horizontal, this);
  _splitter->setChildrenCollapsible(false);
  layout()->addWidget(_splitter);
  _splitter->addWidget(tab);
  SplitTabWidget* other = createTabWidget();
  if (mode == -1)
  {
    _splitter->insertWidget(0, other);
  }
  else
  {
    _splitter->addWidget(other);
  }
  if (mode != 0)
  {
    // Moving out the sole tab would empty the tab widget and start a merge in the middle of this
    // method. SplitTabWidget therefore offers no split zone for a lone tab, and other callers with
    // a mode other than 0 must keep to that.
    if (QWidget* page = tab->widget(tabIndex))
    {
      addTab(other, -1, page, tab->tabText(tabIndex), true);
    }
  }
  // From here on, drops below the tab bar move a tab instead of splitting, and the split button
  // merges.
  tab->setAcceptSplit(false);
  other->setAcceptSplit(false);
  setSplitButton(true);
  // After a split without a moved tab the new side is empty, and the old one stays the main one.
  if (other->count() > 0)
  {
    other->setCurrentIndex(other->count() - 1);
    setMainTabWidget(other);
  }
  // Equal numbers share the width in equal halves.
  _splitter->setSizes({100, 100});
}

// Dissolves the given tab widget into the other one. The order matters: pages, tool bar and the
// surviving tab widget must be out before the old parts are deleted.
void SplitWidget::onMergeRequested(SplitTabWidget* tab)
{
  if (_tab_widgets.size() < 2 || !_tab_widgets.contains(tab))
  {
    return;
  }
  // Emptying this tab widget would otherwise request the same merge again from inside the loop.
  tab->blockSignals(true);
  SplitTabWidget* other = _tab_widgets.first() == tab ? _tab_widgets.at(1) : _tab_widgets.first();
  while (tab->count() > 0)
  {
    // Each call takes the first page away, so the loop ends. With duplicates allowed, a page whose
    // title is already present on the other side is dropped.
    addTab(other, -1, tab->widget(0), tab->tabText(0), false);
  }
  // Adding it to the layout takes it out of the splitter, which would delete it as a child.
  layout()->addWidget(other);
  other->setAcceptSplit(true);
  setSplitButton(false);
  // This also moves the tool bar and overlay off the dissolved tab widget before it goes.
  setMainTabWidget(other);

  _splitter->deleteLater();
  _splitter = nullptr;
  tab->setParent(nullptr);
  _tab_widgets.removeOne(tab);
  // Deferred, because the request may come from this tab widget's own removal of a tab and the
  // call must still return into it.
  tab->deleteLater();
}

void SplitWidget::setSplitButton(bool split)
{
  _tools_widget_ui->buttonSplit->setIcon(
    QIcon(split ? ":/resources/icons_svg/merge.svg" : ":/resources/icons_svg/splitV.svg"));
  _tools_widget_ui->buttonSplit->setToolTip(split ? "Merge" : "Split");
}

void SplitWidget::closeTrees(const QList<TreeID>& trees)
{
  for (const TreeID& treeId : trees)
  {
    onTreeRemoved(treeId);
  }
}

void SplitWidget::onTreeRemoved(const TreeID& treeId)
{
  // One tab per tab widget; a merge on the way only defers the deletion of the emptied one.
  const auto indexes = findTabIndex(treeId);
  // The indexes noted beforehand stay valid: a merge here starts from a tab widget that is already
  // empty, so it adds no tab to the other.
  for (auto it = indexes.begin(); it != indexes.end(); ++it)
  {
    onTabClosed(it.key(), it.value(), true);
  }
  onTabsChanged();
}

void SplitWidget::onTreeMoved(const TreeID& oldId, const TreeID& newId)
{
  const auto indexes = findTabIndex(oldId);
  for (auto it = indexes.begin(); it != indexes.end(); ++it)
  {
    if (auto* canvas = qobject_cast<GraphicsWidget*>(it.key()->widget(it.value())))
    {
      canvas->onTreeIdModified(newId);
      setTabToolTip(it.key(), it.value(), newId);
    }
  }
  // The file name can be part of a title, so titles follow after the canvases have their new
  // identity.
  onTabsChanged();
}

void SplitWidget::onTreeRenamed(const QString& oldName, const QString& newName, std::set<QString> exceptionFiles)
{
  forEachGraphicWidget([&](GraphicsWidget* canvas) {
    // Canvases showing trees from the listed files are left as they are.
    if (!exceptionFiles.contains(canvas->loadedTree().filePath))
    {
      canvas->graphModel()->renameSubtreeNodes(oldName.toStdString(), newName.toStdString());
    }
  });
}

void SplitWidget::onTreeLoaded(const TreeID& treeId)
{
  forEachGraphicWidget([&treeId](GraphicsWidget* canvas) {
    if (canvas->loadedTree() == treeId)
    {
      canvas->loadFromTree(treeId);
    }
  });
}

// Brings open tabs in line with a file read again: trees still in it are reloaded and the others
// are closed. Tabs of other files are not touched.
void SplitWidget::onFileLoaded(const QString& filepath, const QStringList& treeNames)
{
  QList<TreeID> closing;
  forEachGraphicWidget([&](GraphicsWidget* canvas) {
    const TreeID treeId = canvas->loadedTree();
    if (treeId.filePath != filepath)
    {
      return;
    }
    if (treeNames.contains(treeId.treeName))
    {
      canvas->loadFromTree(treeId);
    }
    else if (!closing.contains(treeId))
    {
      closing.append(treeId);
    }
  });
  // Closing waits until the walk is over, because it removes pages and may merge the tab widgets.
  closeTrees(closing);
}

void SplitWidget::onProjectLoaded(const QStringList& loadedFiles)
{
  // Collected first and closed afterwards, as for a single file.
  QList<TreeID> closing;
  forEachGraphicWidget([&](GraphicsWidget* canvas) {
    const TreeID treeId = canvas->loadedTree();
    if (!loadedFiles.contains(treeId.filePath) && !closing.contains(treeId))
    {
      closing.append(treeId);
    }
  });
  closeTrees(closing);
}

void SplitWidget::addButtonToOverlay(QToolButton* button)
{
  button->setStyleSheet(OverlayButtonStyle);
  button->setFixedSize(32, 32);
  button->setIconSize(QSize(24, 24));
  // The stored theme gives the icon at once; later theme changes come through
  // updateOverlayIconsForTheme.
  chooseOverlayIcon(button, lightThemeStored());
  // Inserting at 0 puts the latest button in front of the earlier ones.
  _view_overlay_widget_ui->horizontalLayout->insertWidget(0, button);
}

void SplitWidget::updateOverlayIconsForTheme(bool isDarkTheme)
{
  _view_overlay_widget_ui->buttonZoom->setIcon(QIcon(isDarkTheme ? ":/resources/icons_svg/magnifying-glass-green.svg"
                                                                 : ":/resources/icons_svg/magnifying-glass.svg"));
  // The search covers buttons added through addButtonToOverlay too, because the layout made them
  // children of the overlay.
  for (QToolButton* button : _view_overlay_widget->findChildren<QToolButton*>())
  {
    chooseOverlayIcon(button, !isDarkTheme);
  }
}

void SplitWidget::setDuplicatesAllowed(bool allowed)
{
  if (_duplicates_allowed == allowed)
  {
    return;
  }
  // Copies already open stay open when duplicates are switched off; the flag affects later calls
  // of addTab and showTree.
  _duplicates_allowed = allowed;
  emit duplicatesAllowedChanged();
}
