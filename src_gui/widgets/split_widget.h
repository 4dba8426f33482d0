/*
 * Keeps the tab widgets of the area in one list, with a separate pointer to the main one, and
 * hands both out through inline accessors. Some lookups exist twice: a public form for the whole
 * area and a private overload that takes a single tab widget. Tree, file and project events arrive
 * through public slots, while menu, split and merge requests of a tab widget arrive through
 * private ones.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <set>

#include <vantu2/basic_types.h>

#include "definitions.h"

class GraphicsWidget;
class QSplitter;
class QToolButton;
class SplitTabWidget;

namespace Ui
{
class toolWidget;
class viewOverlayWidget;
}

// The area of the main window that shows the open trees, one canvas per tab, in one tab widget
// or, after a split, two side by side. New canvases go to the main tab widget, whose current
// tab is the program's current canvas and which carries the tool and overlay strips.
class SplitWidget : public QWidget
{
  Q_OBJECT
  Q_PROPERTY(bool duplicatesAllowed READ duplicatesAllowed WRITE setDuplicatesAllowed NOTIFY duplicatesAllowedChanged)

public:
  explicit SplitWidget(QWidget* parent);
  ~SplitWidget() override;

  void clear();
  SplitTabWidget* mainTabWidget() const { return _tab_widget_current; }
  // This is a reference to the live list, not a copy, so a loop over it must not add or drop a tab
  // widget; copy the list first where the loop body may do so.
  const QList<SplitTabWidget*>& tabWidgets() const { return _tab_widgets; }
  GraphicsWidget* currentView() const;
  void setMainTabWidget(SplitTabWidget* tab);

  QList<QWidget*> allWidgets() const;
  void forEachGraphicWidget(const std::function<void(GraphicsWidget*)>& function) const;
  QList<GraphicsWidget*> widgetsWithTreeId(const TreeID& treeId) const;
  QList<GraphicsWidget*> widgetsWithUID(vantu::UID uid) const;
  // The result holds tree ids, although the name speaks of widgets.
  QList<TreeID> widgetsWithModel(const QString& editedModelName, QStringList* invalidWidgets) const;

  bool showTree(const TreeID& treeId);
  void addTreeToMain(GraphicsWidget* canvas, const TreeID& treeId);
  void addButtonToOverlay(QToolButton* button);
  void updateOverlayIconsForTheme(bool isDarkTheme);

  bool duplicatesAllowed() const { return _duplicates_allowed; }
  void setDuplicatesAllowed(bool allowed);

public slots:
  void onTabsChanged();
  void onTreeRemoved(const TreeID& treeId);
  void onTreeMoved(const TreeID& oldId, const TreeID& newId);
  void onTreeRenamed(const QString& oldName, const QString& newName, std::set<QString> exceptionFiles);
  void onTreeLoaded(const TreeID& treeId);
  void onFileLoaded(const QString& filepath, const QStringList& treeNames);
  void onProjectLoaded(const QStringList& loadedFiles);

signals:
  void treeShowRequested(TreeID treeID);
  void treeClosed(TreeID treeID);
  void resetZoomRequested();
  void duplicatesAllowedChanged();

protected:
  // Qt calls this only for objects on which this widget was installed as a filter. Returning true
  // stops the event there; false lets it go on to the watched object.
  bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
  void onCurrentChanged();
  void onCustomMenu(SplitTabWidget* tab, const QPoint& pos);
  void onMergeRequested(SplitTabWidget* tab);
  void onSplitRequested(SplitTabWidget* tab, int mode, int tabIndex);

private:
  SplitTabWidget* createTabWidget();
  int addTab(SplitTabWidget* tab, int index, QWidget* widget, const QString& text, bool overwriteDupliate);
  void onTabClosed(SplitTabWidget* tab, int tabIndex, bool forceCloseTabs);
  int findTabIndex(SplitTabWidget* tab, const TreeID& treeId) const;
  // A map holds one value per key, so this form can report at most one tab index for each tab
  // widget. Its keys are pointers, so iteration follows their addresses and not the order on
  // screen.
  QMap<SplitTabWidget*, int> findTabIndex(const TreeID& treeId) const;
  GraphicsWidget* widgetWithTreeId(SplitTabWidget* tab, const TreeID& treeId) const;
  QList<GraphicsWidget*> widgetsWithUID(SplitTabWidget* tab, vantu::UID uid) const;
  QList<TreeID> widgetsWithModel(SplitTabWidget* tab, const QString& editedModelName, QStringList* invalidWidgets) const;
  void closeTrees(const QList<TreeID>& trees);
  void setTabToolTip(SplitTabWidget* tab, int index, const TreeID& treeId);
  void setSplitButton(bool split);

  // The two form types are only forward declared here, so code that deletes or looks into them
  // must include their generated headers.
  Ui::toolWidget* _tools_widget_ui = nullptr;
  Ui::viewOverlayWidget* _view_overlay_widget_ui = nullptr;
  QWidget* _tools_widget = nullptr;
  QWidget* _view_overlay_widget = nullptr;
  SplitTabWidget* _tab_widget_current = nullptr;
  QList<SplitTabWidget*> _tab_widgets;
  bool _duplicates_allowed = false;
  QSplitter* _splitter = nullptr;
};
