/*
 * Turns live widgets into JSON: trees, single descriptions, and lists of properties and actions.
 * Trees and property lists are written as text through a JsonWriter, and the methods that return
 * JSON objects or arrays for them parse that text, so both forms come from the same walk.
 * writeWidget() and writeChildren() call each other down the hierarchy. propertyEntries_ keeps
 * prepared property text for each class and is filled even by const methods, so calls belong on
 * the GUI thread, as with the widgets themselves.
 */
#include <marionex/introspector.h>
#include <marionex/variant_json.h>

#include "json_geometry.h"
#include "top_level_widgets.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

namespace marionex
{
namespace
{

// A key present on both sides takes the source's value.
void mergeInto(QJsonObject& target, const QJsonObject& source)
{
  for (auto it = source.begin(); it != source.end(); ++it)
  {
    target.insert(it.key(), it.value());
  }
}

void insertIfNotEmpty(QJsonObject& target, const char* key, const QString& text)
{
  if (!text.isEmpty())
  {
    target.insert(QLatin1String(key), text);
  }
}

QJsonArray textsOf(int count, const std::function<QString(int)>& textAt)
{
  QJsonArray texts;
  for (int i = 0; i < count; ++i)
  {
    texts.append(textAt(i));
  }
  return texts;
}

QJsonObject rangeProps(int value, int minimum, int maximum)
{
  return QJsonObject{{QLatin1String("value"), value},
                     {QLatin1String("minimum"), minimum},
                     {QLatin1String("maximum"), maximum}};
}

// Anything that is not a signal is labelled a slot, which holds because listActions() passes in
// only those two kinds.
QJsonObject methodEntry(const QMetaMethod& method)
{
  QJsonArray parameters;
  const QList<QByteArray> names = method.parameterNames();
  for (int i = 0; i < method.parameterCount(); ++i)
  {
    // value(i) gives an empty name instead of failing if the list of names is shorter than the
    // parameter count.
    parameters.append(QJsonObject{{QLatin1String("name"), QString::fromUtf8(names.value(i))},
                                  {QLatin1String("type"), QString::fromUtf8(method.parameterTypeName(i))}});
  }
  return QJsonObject{
      {QLatin1String("name"), QString::fromUtf8(method.name())},
      {QLatin1String("type"), method.methodType() == QMetaMethod::Signal ? QStringLiteral("signal")
                                                                         : QStringLiteral("slot")},
      {QLatin1String("signature"), QString::fromUtf8(method.methodSignature())},
      {QLatin1String("parameters"), parameters},
  };
}

QJsonObject actionEntry(const QAction* action)
{
  // An action without an object name is listed under its text, so "name" can be a label that
  // changes with the language.
  QJsonObject entry{
      {QLatin1String("name"), action->objectName().isEmpty() ? action->text() : action->objectName()},
      {QLatin1String("type"), QStringLiteral("qaction")},
      {QLatin1String("text"), action->text()},
      {QLatin1String("enabled"), action->isEnabled()},
      {QLatin1String("checkable"), action->isCheckable()},
  };
  if (action->isCheckable())
  {
    entry.insert(QLatin1String("checked"), action->isChecked());
  }
  return entry;
}

}  // namespace

QJsonObject UIIntrospector::getTree(QWidget* root, const TreeOptions& options) const
{
  JsonWriter out;
  writeTree(out, root, options);
  return QJsonDocument::fromJson(out.text().toUtf8()).object();
}

void UIIntrospector::writeTree(JsonWriter& out, QWidget* root, const TreeOptions& options) const
{
  // No root means the default one. widgetToJson() differs here: a null widget gives it an empty
  // object.
  if (root == nullptr)
  {
    root = defaultRootWidget();
  }
  // When the root is hidden, absent or filtered out with nothing below it, an empty object is
  // written, so the output still holds a value.
  if (!writeWidget(out, root, 0, options))
  {
    out.value(QJsonObject());
  }
}

// The given depth counts against the limit: starting at depth 2 with maxDepth 3 leaves one level
// of children.
QJsonObject UIIntrospector::widgetToJson(QWidget* widget, int depth, const TreeOptions& options) const
{
  JsonWriter out;
  if (!writeWidget(out, widget, depth, options))
  {
    return {};
  }
  return QJsonDocument::fromJson(out.text().toUtf8()).object();
}

// Returns false exactly when it has added nothing to the output; writeTree() and the count in
// writeChildren() depend on that.
bool UIIntrospector::writeWidget(JsonWriter& out, QWidget* widget, int depth, const TreeOptions& options) const
{
  // A negative maxDepth means no limit and 0 means the root alone. A hidden widget ends the walk
  // here, so its whole subtree is left out unless invisible widgets are asked for.
  if (widget == nullptr || (options.maxDepth >= 0 && depth > options.maxDepth) ||
      (!options.includeInvisible && !widget->isVisible()))
  {
    return false;
  }

  // A filtered-out widget hands its place to what was found below it.
  if (!options.classFilter.isEmpty() &&
      !options.classFilter.contains(QString::fromLatin1(widget->metaObject()->className())))
  {
    // The matches are gathered in a writer of their own, because the form they take depends on how
    // many there are. With a filter on QPushButton, a panel holding one button is replaced by that
    // button's object; one holding two becomes an object with only "children". The skipped panel
    // still counts as a level for maxDepth.
    JsonWriter below;
    const int found = writeChildren(below, widget, depth, options);
    if (found == 0)
    {
      return false;
    }
    if (found == 1)
    {
      out.raw(below.text());
      return true;
    }
    const JsonWriter::LateMember children[] = {{QLatin1StringView("children"), [&below](JsonWriter& into) {
                                                  into.beginArray();
                                                  into.raw(below.text());
                                                  into.endArray();
                                                  return true;
                                                }}};
    out.object({}, children);
    return true;
  }

  // Written straight into the text, merged in key order with the widget's own members; a member
  // that has nothing to say is taken back.
  const auto text = [](JsonWriter& into, const QString& shown) {
    if (shown.isEmpty())
    {
      return false;
    }
    into.value(QStringView(shown));
    return true;
  };
  // The entries stand in key order, the order of the merge, so a new member goes in at its
  // alphabetical place. Each function returns whether its member stays.
  const JsonWriter::LateMember late[] = {
      {QLatin1StringView("accessibleName"), [&](JsonWriter& into) { return text(into, widget->accessibleName()); }},
      {QLatin1StringView("children"),
       [&](JsonWriter& into) {
         into.beginArray();
         // The array is opened before it is known whether a child gets written; with none,
         // returning false removes the whole member.
         const int found = writeChildren(into, widget, depth, options);
         into.endArray();
         return found > 0;
       }},
      {QLatin1StringView("class"),
       [&](JsonWriter& into) {
         into.value(QStringView(QString::fromLatin1(widget->metaObject()->className())));
         return true;
       }},
      {QLatin1StringView("enabled"),
       [&](JsonWriter& into) {
         into.value(widget->isEnabled());
         return true;
       }},
      {QLatin1StringView("geometry"),
       [&](JsonWriter& into) {
         if (options.includeGeometry)
         {
           writeRect(into, widget->geometry());
         }
         return options.includeGeometry;
       }},
      {QLatin1StringView("objectName"),
       [&](JsonWriter& into) {
         into.value(QStringView(widget->objectName()));
         return true;
       }},
      {QLatin1StringView("properties"),
       [&](JsonWriter& into) {
         if (options.includeProperties)
         {
           writeProperties(into, widget);
         }
         return options.includeProperties;
       }},
      {QLatin1StringView("role"),
       [&](JsonWriter& into) {
         into.value(QStringView(inferWidgetRole(widget)));
         return true;
       }},
      {QLatin1StringView("toolTip"), [&](JsonWriter& into) { return text(into, widget->toolTip()); }},
      {QLatin1StringView("visible"),
       [&](JsonWriter& into) {
         into.value(widget->isVisible());
         return true;
       }},
  };
  // The functions hold references to locals of this call, so they must be used up before it
  // returns.
  out.object(getWidgetSpecificProps(widget), late);
  return true;
}

int UIIntrospector::writeChildren(JsonWriter& out, QWidget* widget, int depth, const TreeOptions& options) const
{
  int found = 0;
  for (QWidget* child : heldWidgets(widget))
  {
    // Counts what was written, not the children: a filtered-out child with five matches below it
    // adds one, since it writes one object.
    found += writeWidget(out, child, depth + 1, options) ? 1 : 0;
  }
  return found;
}

// Describes one widget without its children and takes no options: hidden widgets are described as
// well, and the geometry is always there.
QJsonObject UIIntrospector::describe(QWidget* widget) const
{
  if (widget == nullptr)
  {
    return {};
  }
  QJsonObject description{
      {QLatin1String("objectName"), widget->objectName()},
      {QLatin1String("class"), QString::fromLatin1(widget->metaObject()->className())},
      {QLatin1String("role"), inferWidgetRole(widget)},
      {QLatin1String("visible"), widget->isVisible()},
      {QLatin1String("enabled"), widget->isEnabled()},
      {QLatin1String("focused"), widget->hasFocus()},
      {QLatin1String("geometry"), rectToJson(widget->geometry())},
      {QLatin1String("globalPosition"), pointToJson(widget->mapToGlobal(QPoint(0, 0)))},
  };
  mergeInto(description, getWidgetSpecificProps(widget));
  if (isTopLevelWindow(widget))
  {
    // For a window the title is present even when empty; the texts after it appear only when they
    // say something.
    description.insert(QLatin1String("windowTitle"), widget->windowTitle());
  }
  insertIfNotEmpty(description, "toolTip", widget->toolTip());
  insertIfNotEmpty(description, "statusTip", widget->statusTip());
  insertIfNotEmpty(description, "whatsThis", widget->whatsThis());
  insertIfNotEmpty(description, "accessibleName", widget->accessibleName());
  insertIfNotEmpty(description, "accessibleDescription", widget->accessibleDescription());
  return description;
}

// Widgets of one class share a list, built when the first of them is met. The result refers into
// the cache, so what entryFor() stores there serves the next widget too.
QList<UIIntrospector::PropertyEntry>& UIIntrospector::propertyEntries(const QMetaObject* meta) const
{
  auto found = propertyEntries_.find(meta);
  if (found == propertyEntries_.end())
  {
    QList<PropertyEntry> made;
    for (int i = 0; i < meta->propertyCount(); ++i)
    {
      const QMetaProperty property = meta->property(i);
      const QJsonObject fixed{
          {QLatin1String("name"), QString::fromLatin1(property.name())},
          {QLatin1String("type"), QString::fromLatin1(property.typeName())},
          {QLatin1String("readable"), property.isReadable()},
          {QLatin1String("writable"), property.isWritable()},
      };
      // Written once with a null value, then cut around that value.
      qsizetype valueAt = 0;
      // Notes how long the text is just before the value is written, which is the place to cut.
      const JsonWriter::LateMember value[] = {{QLatin1StringView("value"), [&valueAt](JsonWriter& out) {
                                                 valueAt = out.text().size();
                                                 out.null();
                                                 return true;
                                               }}};
      JsonWriter withNull;
      withNull.object(fixed, value);
      const QString nullText = withNull.take();
      // The cut skips the four letters of null: with valueAt at 50, the rest starts at 54. Text
      // before, a new value and text after then give a complete entry without writing the fixed
      // members again.
      const qsizetype valueEnd = valueAt + QLatin1StringView("null").size();
      // UnknownType marks that no null type has been found yet; no valid value has that type, so
      // the test in entryFor() cannot hit by accident.
      made.append({property, JsonWriter::write(fixed), nullText.left(valueAt), nullText.mid(valueEnd), nullText,
                   QMetaType::UnknownType, false, {}, 0});
    }
    found = propertyEntries_.insert(meta, made);
  }
  return *found;
}

// Looks for ready text first, by null type and then among recent values, and converts only when
// both fail. The reference points into the entry, and a later call may overwrite that text, so it
// has to be used at once.
const QString& UIIntrospector::entryFor(PropertyEntry& entry, QVariant value) const
{
  constexpr qsizetype kRecentValues = 8;
  if (!value.isValid() || value.typeId() == entry.nullType)
  {
    return entry.nullText;
  }
  for (const auto& [known, json] : entry.recent)
  {
    if (known == value)
    {
      return json;
    }
  }
  const QJsonValue shown = propertyToJson(value);
  // A type is remembered as null only if it cannot become a string. Where it can, null may be due
  // to this one value, and another value of the type may have text to show.
  if (shown.isNull() && !value.canConvert<QString>())
  {
    // A property declared as QVariant never gets alwaysNull, because its next value can be of
    // another type and must be read.
    entry.nullType = value.typeId();
    // Every value of the property's own type shows as null, so its getter, which may be costly
    // (a palette, a region), need not run again.
    entry.alwaysNull = entry.nullType == entry.property.metaType().id() &&
                       entry.property.metaType() != QMetaType::fromType<QVariant>();
    return entry.nullText;
  }
  QString json = entry.beforeValue + JsonWriter::write(shown) + entry.afterValue;
  // Fills up to eight slots and then overwrites them in turn: the ninth distinct value goes into
  // slot 0, the tenth into slot 1, and after slot 7 it starts at 0 again. The age of a value
  // counts, not how often it was used.
  if (entry.recent.size() < kRecentValues)
  {
    entry.recent.append({std::move(value), std::move(json)});
    return entry.recent.last().second;
  }
  auto& replaced = entry.recent[entry.next_replaced];
  entry.next_replaced = (entry.next_replaced + 1) % kRecentValues;
  replaced = {std::move(value), std::move(json)};
  return replaced.second;
}

QJsonArray UIIntrospector::listProperties(QWidget* widget) const
{
  if (widget == nullptr)
  {
    return {};
  }
  JsonWriter out;
  writeProperties(out, widget);
  return QJsonDocument::fromJson(out.text().toUtf8()).array();
}

// The widget must not be null; listProperties() tests that for its callers.
void UIIntrospector::writeProperties(JsonWriter& out, QWidget* widget) const
{
  out.beginArray();
  for (PropertyEntry& entry : propertyEntries(widget->metaObject()))
  {
    // An unreadable property has no "value" member at all, which sets it apart from a readable one
    // whose value shows as null.
    if (!entry.property.isReadable())
    {
      out.raw(entry.fixedText);
    }
    else
    {
      // With alwaysNull set the getter is not run, which is the gain from the flag.
      out.raw(entry.alwaysNull ? entry.nullText : entryFor(entry, entry.property.read(widget)));
    }
  }
  out.endArray();
}

QJsonArray UIIntrospector::listActions(QWidget* widget) const
{
  QJsonArray entries;
  if (widget == nullptr)
  {
    return entries;
  }
  const QMetaObject* meta = widget->metaObject();
  // Starting at 0 takes in the inherited methods, down to those of QObject. Overloads give
  // separate entries that share a name and differ in signature.
  for (int i = 0; i < meta->methodCount(); ++i)
  {
    const QMetaMethod method = meta->method(i);
    const bool signalOrSlot =
        method.methodType() == QMetaMethod::Signal || method.methodType() == QMetaMethod::Slot;
    if (signalOrSlot && method.access() == QMetaMethod::Public)
    {
      entries.append(methodEntry(method));
    }
  }
  // These are the actions attached to this widget itself; actions of its child widgets are not
  // collected.
  for (const QAction* action : widget->actions())
  {
    entries.append(actionEntry(action));
  }
  return entries;
}

QString UIIntrospector::inferWidgetRole(QWidget* widget) const
{
  if (widget == nullptr)
  {
    return QStringLiteral("unknown");
  }
  // Order matters: the specific button kinds before their common base.
  if (qobject_cast<QPushButton*>(widget)) return QStringLiteral("button");
  if (qobject_cast<QRadioButton*>(widget)) return QStringLiteral("radio");
  if (qobject_cast<QCheckBox*>(widget)) return QStringLiteral("checkbox");
  // Takes the remaining buttons, such as tool buttons. Placed earlier, it would also claim radio
  // buttons and check boxes.
  if (qobject_cast<QAbstractButton*>(widget)) return QStringLiteral("button");
  if (qobject_cast<QLineEdit*>(widget)) return QStringLiteral("textfield");
  if (qobject_cast<QTextEdit*>(widget)) return QStringLiteral("textarea");
  if (qobject_cast<QComboBox*>(widget)) return QStringLiteral("combobox");
  if (qobject_cast<QAbstractSpinBox*>(widget)) return QStringLiteral("spinbox");
  // Scroll bars and dials share this base and are reported as sliders too.
  if (qobject_cast<QAbstractSlider*>(widget)) return QStringLiteral("slider");
  if (qobject_cast<QProgressBar*>(widget)) return QStringLiteral("progressbar");
  if (qobject_cast<QLabel*>(widget)) return QStringLiteral("label");
  if (qobject_cast<QListWidget*>(widget)) return QStringLiteral("list");
  if (qobject_cast<QTreeWidget*>(widget)) return QStringLiteral("tree");
  if (qobject_cast<QTableWidget*>(widget)) return QStringLiteral("table");
  if (qobject_cast<QTabWidget*>(widget)) return QStringLiteral("tabwidget");
  if (qobject_cast<QMenuBar*>(widget)) return QStringLiteral("menubar");
  if (qobject_cast<QMenu*>(widget)) return QStringLiteral("menu");
  if (qobject_cast<QToolBar*>(widget)) return QStringLiteral("toolbar");
  if (qobject_cast<QStatusBar*>(widget)) return QStringLiteral("statusbar");
  if (qobject_cast<QGroupBox*>(widget)) return QStringLiteral("group");
  // Comes after the named kinds, because a menu that pops up is a window of its own and should
  // still be called a menu.
  if (isTopLevelWindow(widget)) return QStringLiteral("window");
  // Among the general roles the window test goes first, so a window that holds widgets is not
  // reported as a container.
  if (holdsWidgets(widget)) return QStringLiteral("container");
  return QStringLiteral("widget");
}

QJsonValue UIIntrospector::propertyToJson(const QVariant& value) const
{
  // An empty optional means the value is not a scalar, and the more specific forms below are
  // tried.
  if (std::optional<QJsonValue> scalar = scalarToJson(value))
  {
    return *scalar;
  }
  switch (value.typeId())
  {
  case QMetaType::QRect:
    return rectToJson(value.toRect());
  case QMetaType::QSize:
    return sizeToJson(value.toSize());
  case QMetaType::QPoint:
    return pointToJson(value.toPoint());
  default:
    return textOrNull(value);
  }
}

// The first matching class decides and the others are not looked at. The members join the common
// ones in both the tree and the description, so a new key must not repeat one of theirs.
QJsonObject UIIntrospector::getWidgetSpecificProps(QWidget* widget) const
{
  if (auto* button = qobject_cast<QAbstractButton*>(widget))
  {
    QJsonObject props{{QLatin1String("text"), button->text()}};
    // Without "checkable" there is no "checked" either, so a missing key means the button has no
    // such state, not that it is off.
    if (button->isCheckable())
    {
      props.insert(QLatin1String("checkable"), true);
      props.insert(QLatin1String("checked"), button->isChecked());
    }
    return props;
  }
  if (auto* label = qobject_cast<QLabel*>(widget))
  {
    return QJsonObject{{QLatin1String("text"), label->text()}};
  }
  if (auto* lineEdit = qobject_cast<QLineEdit*>(widget))
  {
    return QJsonObject{{QLatin1String("text"), lineEdit->text()},
                       {QLatin1String("placeholderText"), lineEdit->placeholderText()},
                       {QLatin1String("readOnly"), lineEdit->isReadOnly()}};
  }
  if (auto* textEdit = qobject_cast<QTextEdit*>(widget))
  {
    return QJsonObject{{QLatin1String("plainText"), textEdit->toPlainText()},
                       {QLatin1String("readOnly"), textEdit->isReadOnly()}};
  }
  if (auto* combo = qobject_cast<QComboBox*>(widget))
  {
    // The index is -1 when nothing is selected. All item texts are read, so a long list makes the
    // output long.
    return QJsonObject{{QLatin1String("currentIndex"), combo->currentIndex()},
                       {QLatin1String("currentText"), combo->currentText()},
                       {QLatin1String("count"), combo->count()},
                       {QLatin1String("items"), textsOf(combo->count(), [combo](int i) { return combo->itemText(i); })}};
  }
  if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
  {
    return rangeProps(slider->value(), slider->minimum(), slider->maximum());
  }
  if (auto* progress = qobject_cast<QProgressBar*>(widget))
  {
    // A progress bar that was reset, or has not started, gives a value below its minimum, so
    // readers should not take the range for granted.
    return rangeProps(progress->value(), progress->minimum(), progress->maximum());
  }
  if (auto* group = qobject_cast<QGroupBox*>(widget))
  {
    QJsonObject props{{QLatin1String("title"), group->title()}};
    if (group->isCheckable())
    {
      props.insert(QLatin1String("checkable"), true);
      props.insert(QLatin1String("checked"), group->isChecked());
    }
    return props;
  }
  if (auto* tabs = qobject_cast<QTabWidget*>(widget))
  {
    return QJsonObject{{QLatin1String("currentIndex"), tabs->currentIndex()},
                       {QLatin1String("count"), tabs->count()},
                       {QLatin1String("tabs"), textsOf(tabs->count(), [tabs](int i) { return tabs->tabText(i); })}};
  }
  // Other widgets add nothing, and merging an empty object leaves the common members as they are.
  return {};
}

}  // namespace marionex
