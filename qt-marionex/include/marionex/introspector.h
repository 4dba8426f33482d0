#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QVariant>

class QWidget;

namespace marionex
{

// Describes live widgets as JSON for automation clients; keeps no state between calls.
class UIIntrospector
{
public:
  struct TreeOptions
  {
    int maxDepth = -1;  // negative: unlimited; the root is level 0
    bool includeInvisible = false;
    bool includeGeometry = true;
    bool includeProperties = false;
    QStringList classFilter;  // exact class names that get a node of their own; empty: all
  };

  QJsonObject getTree(QWidget* root, const TreeOptions& options) const;
  QJsonObject describe(QWidget* widget) const;
  QJsonArray listProperties(QWidget* widget) const;
  QJsonArray listActions(QWidget* widget) const;
  QString inferWidgetRole(QWidget* widget) const;

  QJsonObject widgetToJson(QWidget* widget, int depth, const TreeOptions& options) const;
  QJsonValue propertyToJson(const QVariant& value) const;
  QJsonObject getWidgetSpecificProps(QWidget* widget) const;
};

}  // namespace marionex
