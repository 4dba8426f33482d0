#pragma once

#include <QApplication>
#include <QWidget>

namespace marionex
{

// The first top-level widget that is visible, or null.
inline QWidget* firstVisibleTopLevelWidget()
{
  for (QWidget* widget : QApplication::topLevelWidgets())
  {
    if (widget->isVisible())
    {
      return widget;
    }
  }
  return nullptr;
}

// Where a walk starts without a root: the first visible top-level widget, else the first one.
inline QWidget* defaultRootWidget()
{
  if (QWidget* visible = firstVisibleTopLevelWidget())
  {
    return visible;
  }
  const QWidgetList topLevels = QApplication::topLevelWidgets();
  return topLevels.isEmpty() ? nullptr : topLevels.first();
}

}  // namespace marionex
