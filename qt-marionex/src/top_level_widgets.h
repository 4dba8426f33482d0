#pragma once

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

#include <algorithm>

namespace marionex
{

// A widget shown in a graphics scene has no parent widget, yet it is no window: the view of its
// scene shows it, as part of that view's window.
inline bool isEmbeddedInScene(const QWidget* widget)
{
  return widget->graphicsProxyWidget() != nullptr;
}

inline bool isTopLevelWindow(const QWidget* widget)
{
  return widget->isWindow() && !isEmbeddedInScene(widget);
}

// The application's top-level windows, in the order the toolkit lists its top-level widgets.
inline QWidgetList topLevelWindows()
{
  QWidgetList windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
  {
    if (!isEmbeddedInScene(widget))
    {
      windows.append(widget);
    }
  }
  return windows;
}

// The widgets embedded in the scene that `holder` shows, when it is a graphics view, in the
// scene's stacking order.
inline QWidgetList embeddedWidgets(const QWidget* holder)
{
  QWidgetList widgets;
  const auto* view = qobject_cast<const QGraphicsView*>(holder);
  if (!view || !view->scene())
  {
    return widgets;
  }
  for (QGraphicsItem* item : view->scene()->items(Qt::AscendingOrder))
  {
    const auto* proxy = qobject_cast<const QGraphicsProxyWidget*>(item->toGraphicsObject());
    if (proxy && proxy->widget())
    {
      widgets.append(proxy->widget());
    }
  }
  return widgets;
}

// The widgets that `holder` holds directly: its child widgets and, after them, the widgets
// embedded in the scene it shows.
inline QWidgetList heldWidgets(const QWidget* holder)
{
  QWidgetList widgets;
  for (QObject* child : holder->children())
  {
    if (child->isWidgetType())
    {
      widgets.append(static_cast<QWidget*>(child));
    }
  }
  widgets.append(embeddedWidgets(holder));
  return widgets;
}

// Whether heldWidgets(holder) would list any widget.
inline bool holdsWidgets(const QWidget* holder)
{
  const QObjectList& children = holder->children();
  return std::any_of(children.begin(), children.end(), [](const QObject* child) { return child->isWidgetType(); }) ||
         !embeddedWidgets(holder).isEmpty();
}

// Every widget below parent, each child followed at once by its own descendants; the widgets
// embedded in a view's scene, each with its descendants, come after all that.
inline QWidgetList descendantWidgets(const QWidget* parent)
{
  QWidgetList widgets = parent->findChildren<QWidget*>();
  for (qsizetype i = -1; i < widgets.size(); ++i)
  {
    for (QWidget* embedded : embeddedWidgets(i < 0 ? parent : widgets[i]))
    {
      widgets.append(embedded);
      widgets.append(embedded->findChildren<QWidget*>());
    }
  }
  return widgets;
}

// The widget that holds `widget`: its parent widget or, for one embedded in a scene, the first
// view of that scene.
inline QWidget* holderOf(const QWidget* widget)
{
  if (const QGraphicsProxyWidget* proxy = widget->graphicsProxyWidget())
  {
    const QGraphicsScene* scene = proxy->scene();
    return scene && !scene->views().isEmpty() ? scene->views().first() : nullptr;
  }
  return widget->parentWidget();
}

// The top-level window that shows `widget`.
inline QWidget* windowOf(QWidget* widget)
{
  QWidget* window = widget->window();
  while (isEmbeddedInScene(window))
  {
    QWidget* holder = holderOf(window);
    if (!holder)
    {
      break;
    }
    window = holder->window();
  }
  return window;
}

// The first top-level window that is visible, or null.
inline QWidget* firstVisibleTopLevelWidget()
{
  for (QWidget* widget : topLevelWindows())
  {
    if (widget->isVisible())
    {
      return widget;
    }
  }
  return nullptr;
}

// Where a walk starts without a root: the first visible top-level window, else the first one.
inline QWidget* defaultRootWidget()
{
  if (QWidget* visible = firstVisibleTopLevelWidget())
  {
    return visible;
  }
  const QWidgetList windows = topLevelWindows();
  return windows.isEmpty() ? nullptr : windows.first();
}

}  // namespace marionex
