#pragma once

#include <marionex/json_writer.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaProperty>
#include <QStringList>
#include <QVariant>

#include <utility>

class QWidget;

namespace marionex
{

// Describes live widgets as JSON for automation clients. What it answers depends only on the
// widgets; it keeps the JSON text of property entries between calls to answer faster.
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
  // The same tree written as JSON text: a whole-UI tree is too large to build as objects first.
  void writeTree(JsonWriter& out, QWidget* root, const TreeOptions& options) const;
  QJsonObject describe(QWidget* widget) const;
  QJsonArray listProperties(QWidget* widget) const;
  QJsonArray listActions(QWidget* widget) const;
  QString inferWidgetRole(QWidget* widget) const;

  QJsonObject widgetToJson(QWidget* widget, int depth, const TreeOptions& options) const;
  QJsonValue propertyToJson(const QVariant& value) const;
  QJsonObject getWidgetSpecificProps(QWidget* widget) const;

private:
  struct PropertyEntry
  {
    QMetaProperty property;
    // The entry of an unreadable property, and the text around the value of a readable one.
    QString fixedText;
    QString beforeValue;
    QString afterValue;
    // The entry with a null value; a type whose values all show as null needs no comparing.
    QString nullText;
    int nullType = QMetaType::UnknownType;
    bool alwaysNull = false;  // the property's own type is such a type
    // The last distinct values listed with the text of their whole entries: the widgets of a
    // class share most values, and the same child in many alike parents repeats a few, such as
    // its geometry.
    QList<std::pair<QVariant, QString>> recent;
    qsizetype next_replaced = 0;
  };
  // Whether the widget got a node.
  bool writeWidget(JsonWriter& out, QWidget* widget, int depth, const TreeOptions& options) const;
  // The number of child nodes written.
  int writeChildren(JsonWriter& out, QWidget* widget, int depth, const TreeOptions& options) const;
  void writeProperties(JsonWriter& out, QWidget* widget) const;
  const QString& entryFor(PropertyEntry& entry, QVariant value) const;
  // A whole-UI tree lists the properties of tens of thousands of widgets of a few classes.
  QList<PropertyEntry>& propertyEntries(const QMetaObject* meta) const;

  mutable QHash<const QMetaObject*, QList<PropertyEntry>> propertyEntries_;
};

}  // namespace marionex
