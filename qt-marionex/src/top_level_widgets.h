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
// scene's stacking order. A window that an embedded widget opens (a tool tip, a popup) is shown in
// the scene too, but belongs to that widget and is reached through it.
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
    if (proxy && proxy->widget() && !proxy->widget()->parentWidget())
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

// The widget that holds `widget`: its parent widget or, for one embedded in a scene on its own,
// the first view of that scene.
inline QWidget* holderOf(const QWidget* widget)
{
  const QGraphicsProxyWidget* proxy = widget->graphicsProxyWidget();
  if (proxy && !widget->parentWidget())
  {
    const QGraphicsScene* scene = proxy->scene();
    return scene && !scene->views().isEmpty() ? scene->views().first() : nullptr;
  }
  return widget->parentWidget();
}

// A point in a widget's own coordinates.
struct WidgetPoint
{
  QWidget* widget = nullptr;
  QPoint pos;
};

// The same point in the widget that the window system places on the screen: a widget shown in a
// graphics scene is placed by the view of that scene, not by its own geometry, so its point is
// the one in that view's viewport (and so on, for a view that is itself shown in a scene).
inline WidgetPoint placedPoint(QWidget* widget, QPoint pos)
{
  QWidget* top = widget->window();
  const QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
  const QGraphicsScene* scene = proxy ? proxy->scene() : nullptr;
  if (!scene || scene->views().isEmpty())
  {
    return {widget, pos};
  }
  QGraphicsView* view = scene->views().first();
  const QPointF inScene = proxy->mapToScene(QPointF(widget->mapTo(top, pos)));
  return placedPoint(view->viewport(), view->mapFromScene(inScene));
}

// Where a point of `widget` is on the screen.
inline QPoint screenPoint(QWidget* widget, QPoint pos)
{
  const WidgetPoint placed = placedPoint(widget, pos);
  return placed.widget->mapToGlobal(placed.pos);
}

// The widget under a screen point. A window may reach beyond the screens, where the toolkit finds
// no widget (an offscreen screen is smaller than most windows): the visible windows are asked
// for such a point.
inline QWidget* widgetAtScreenPoint(QPoint point)
{
  if (QWidget* widget = QApplication::widgetAt(point))
  {
    return widget;
  }
  if (QGuiApplication::screenAt(point))
  {
    return nullptr;
  }
  for (QWidget* window : topLevelWindows())
  {
    if (window->isVisible() && window->geometry().contains(point))
    {
      QWidget* child = window->childAt(window->mapFromGlobal(point));
      return child ? child : window;
    }
  }
  return nullptr;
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
