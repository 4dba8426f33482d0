/*
 * Walks the widgets below a root and describes its input fields as JSON. A table of field kinds
 * drives the work: collectFormFields goes through it in order, and each kind gathers its widgets
 * and reads the keys peculiar to it, while describeField adds what the kinds share. Labels are
 * found by buddy or by position, and the label found also feeds the selector. The table is built
 * once, but widget state is read afresh on each call.
 */
#include "commands/form_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimeEdit>

#include <cstdlib>
#include <functional>
#include <limits>

namespace marionex
{
namespace
{

// How far a label may stand from its field, and how far off-centre it may be.
constexpr int maxLabelDistance = 99;
// These two limits compare centre lines, not edges, and are inclusive: a row offset of 29 still
// counts, 30 doesn't.
constexpr int maxLeftLabelRowOffset = 29;
constexpr int maxAboveLabelColumnOffset = 49;

QString withoutAmpersands(QString text)
{
  return text.remove(QLatin1Char('&'));
}

struct Edges
{
  // Edges are inclusive, as in QRect: x 10 with width 80 gives right 89 and centreX (10 + 89) / 2
  // = 49.
  explicit Edges(const QWidget* widget)
      : left(widget->geometry().x()),
        top(widget->geometry().y()),
        right(left + widget->geometry().width() - 1),
        bottom(top + widget->geometry().height() - 1),
        centreX((left + right) / 2),
        centreY((top + bottom) / 2)
  {
  }

  // Members are initialised in the order declared here, whatever the initialiser list says. right,
  // bottom and the centres are computed from members above them, so these lines mustn't be
  // reordered.
  int left;
  int top;
  int right;
  int bottom;
  int centreX;
  int centreY;
};

// A buddy label wins; else the nearest unbuddied label to the left on the same row or above in
// the same column, within reach.
QString labelFor(const QWidget* field)
{
  const QObject* parent = field->parent();
  if (parent == nullptr)
  {
    return {};
  }
  const QList<QLabel*> labels = parent->findChildren<QLabel*>();
  for (const QLabel* label : labels)
  {
    // The whole list is searched for a buddy before any distance is measured, so an explicit link
    // beats a nearer label. Its text is returned even when empty.
    if (label->buddy() == field)
    {
      return withoutAmpersands(label->text());
    }
  }

  const Edges fieldEdges(field);
  int bestDistance = std::numeric_limits<int>::max();
  const QLabel* best = nullptr;
  for (const QLabel* label : labels)
  {
    // A label with a buddy belongs to some other widget, as the first loop found none for this
    // field.
    if (label->buddy() != nullptr || label->text().isEmpty())
    {
      continue;
    }
    const Edges labelEdges(label);
    int distance = std::numeric_limits<int>::max();
    // Left is tried before above. A label ending at 89 beside a field starting at 100 has distance
    // 11. One that fits neither position keeps the int maximum, which can't be less than
    // bestDistance, so it isn't chosen.
    if (labelEdges.right < fieldEdges.left && std::abs(labelEdges.centreY - fieldEdges.centreY) <= maxLeftLabelRowOffset)
    {
      distance = fieldEdges.left - labelEdges.right;
    }
    else if (labelEdges.bottom < fieldEdges.top &&
             std::abs(labelEdges.centreX - fieldEdges.centreX) <= maxAboveLabelColumnOffset)
    {
      distance = fieldEdges.top - labelEdges.bottom;
    }
    // Strictly less keeps the first label found when two are equally near.
    if (distance < bestDistance)
    {
      bestDistance = distance;
      best = label;
    }
  }
  if (best != nullptr && bestDistance <= maxLabelDistance)
  {
    return withoutAmpersands(best->text());
  }
  return {};
}

// Tries the object name first, as in "#email", then the accessible name, then the label text, and
// at last the class, as in ".QLineEdit". The class form can match many widgets, so it's the last
// resort.
QString selectorFor(const QWidget* field, const QString& label)
{
  if (!field->objectName().isEmpty())
  {
    return QLatin1Char('#') + field->objectName();
  }
  if (!field->accessibleName().isEmpty())
  {
    return QStringLiteral("[accessible=\"%1\"]").arg(field->accessibleName());
  }
  if (!label.isEmpty())
  {
    return QStringLiteral("[text=\"%1\"]").arg(label);
  }
  return QLatin1Char('.') + QString::fromLatin1(field->metaObject()->className());
}

QJsonObject rangeKeys(const QJsonValue& value, const QJsonValue& minimum, const QJsonValue& maximum)
{
  return QJsonObject{{QLatin1String("value"), value}, {QLatin1String("minimum"), minimum}, {QLatin1String("maximum"), maximum}};
}

QJsonObject checkKeys(bool checked, const QString& text)
{
  return QJsonObject{{QLatin1String("checked"), checked}, {QLatin1String("text"), text}};
}

QJsonObject textKeys(const QString& value, bool readOnly)
{
  return QJsonObject{{QLatin1String("value"), value}, {QLatin1String("readOnly"), readOnly}};
}

// One kind of field: which widgets it gathers, its "type" word and its own keys.
struct FieldKind
{
  QString type;
  std::function<QList<QWidget*>(QWidget* root)> gather;
  // Receives only widgets from this kind's gather. The static_casts in the table rely on that
  // pairing, as they check nothing at run time.
  std::function<QJsonObject(QWidget* field)> keys;
};

// Copies into a list of QWidget pointers, because a list of T pointers doesn't convert to one.
// findChildren searches all levels, matches subclasses too and leaves out root itself.
template <typename T>
QList<QWidget*> gatherAll(QWidget* root)
{
  QList<QWidget*> widgets;
  for (T* widget : root->findChildren<T*>())
  {
    widgets.append(widget);
  }
  return widgets;
}

QList<QWidget*> gatherDateTimeEdits(QWidget* root, const QString& kind)
{
  QList<QWidget*> widgets;
  for (QDateTimeEdit* edit : root->findChildren<QDateTimeEdit*>())
  {
    // QDateEdit and QTimeEdit derive from QDateTimeEdit, so the search returns all three. The
    // casts give each widget exactly one kind, which keeps it from being listed under several.
    const bool date = qobject_cast<QDateEdit*>(edit) != nullptr;
    const bool time = qobject_cast<QTimeEdit*>(edit) != nullptr;
    const QString editKind = date ? QStringLiteral("date") : time ? QStringLiteral("time") : QStringLiteral("datetime");
    if (editKind == kind)
    {
      widgets.append(edit);
    }
  }
  return widgets;
}

const QList<FieldKind>& fieldKinds()
{
  static const QList<FieldKind> kinds{
      {QStringLiteral("text"), gatherAll<QLineEdit>,
       [](QWidget* w) {
         auto* edit = static_cast<QLineEdit*>(w);
         QJsonObject keys = textKeys(edit->text(), edit->isReadOnly());
         keys.insert(QLatin1String("placeholder"), edit->placeholderText());
         return keys;
       }},
      {QStringLiteral("textarea"), gatherAll<QTextEdit>,
       [](QWidget* w) {
         auto* edit = static_cast<QTextEdit*>(w);
         return textKeys(edit->toPlainText(), edit->isReadOnly());
       }},
      {QStringLiteral("textarea"), gatherAll<QPlainTextEdit>,
       [](QWidget* w) {
         auto* edit = static_cast<QPlainTextEdit*>(w);
         return textKeys(edit->document()->toPlainText(), edit->isReadOnly());
       }},
      {QStringLiteral("spinbox"), gatherAll<QSpinBox>,
       [](QWidget* w) {
         auto* spin = static_cast<QSpinBox*>(w);
         return rangeKeys(spin->value(), spin->minimum(), spin->maximum());
       }},
      {QStringLiteral("spinbox"), gatherAll<QDoubleSpinBox>,
       [](QWidget* w) {
         auto* spin = static_cast<QDoubleSpinBox*>(w);
         return rangeKeys(spin->value(), spin->minimum(), spin->maximum());
       }},
      {QStringLiteral("combobox"), gatherAll<QComboBox>,
       [](QWidget* w) {
         auto* combo = static_cast<QComboBox*>(w);
         QJsonArray items;
         for (int i = 0; i < combo->count(); ++i)
         {
           items.append(combo->itemText(i));
         }
         return QJsonObject{{QLatin1String("currentIndex"), combo->currentIndex()},
                            {QLatin1String("currentText"), combo->currentText()},
                            {QLatin1String("items"), items}};
       }},
      {QStringLiteral("checkbox"), gatherAll<QCheckBox>,
       [](QWidget* w) {
         auto* box = static_cast<QCheckBox*>(w);
         return checkKeys(box->isChecked(), box->text());
       }},
      {QStringLiteral("radio"), gatherAll<QRadioButton>,
       [](QWidget* w) {
         auto* radio = static_cast<QRadioButton*>(w);
         return checkKeys(radio->isChecked(), radio->text());
       }},
      {QStringLiteral("slider"),
       [](QWidget* root) {
         QList<QWidget*> widgets = gatherAll<QAbstractSlider>(root);
         // Scroll bars are QAbstractSliders as well, including those inside text edits, so they're
         // taken out by exact class name. A QDial stays and is reported as a slider.
         widgets.removeIf([](QWidget* w) { return qstrcmp(w->metaObject()->className(), "QScrollBar") == 0; });
         return widgets;
       },
       [](QWidget* w) {
         auto* slider = static_cast<QAbstractSlider*>(w);
         return rangeKeys(slider->value(), slider->minimum(), slider->maximum());
       }},
      {QStringLiteral("date"), [](QWidget* root) { return gatherDateTimeEdits(root, QStringLiteral("date")); },
       [](QWidget* w) {
         return QJsonObject{{QLatin1String("value"), static_cast<QDateTimeEdit*>(w)->date().toString(Qt::ISODate)}};
       }},
      {QStringLiteral("time"), [](QWidget* root) { return gatherDateTimeEdits(root, QStringLiteral("time")); },
       [](QWidget* w) {
         // ISO format keeps the locale out of the value: a quarter past nine in the morning is
         // "09:15:00".
         return QJsonObject{{QLatin1String("value"), static_cast<QDateTimeEdit*>(w)->time().toString(Qt::ISODate)}};
       }},
      {QStringLiteral("datetime"), [](QWidget* root) { return gatherDateTimeEdits(root, QStringLiteral("datetime")); },
       [](QWidget* w) {
         return QJsonObject{{QLatin1String("value"), static_cast<QDateTimeEdit*>(w)->dateTime().toString(Qt::ISODate)}};
       }},
      {QStringLiteral("checkbox"),
       [](QWidget* root) {
         QList<QWidget*> widgets = gatherAll<QGroupBox>(root);
         // Only a checkable group box has a checked state the user can change, so plain frames are
         // dropped.
         widgets.removeIf([](QWidget* w) { return !static_cast<QGroupBox*>(w)->isCheckable(); });
         return widgets;
       },
       [](QWidget* w) {
         auto* group = static_cast<QGroupBox*>(w);
         return checkKeys(group->isChecked(), group->title());
       }},
  };
  return kinds;
}

QJsonObject describeField(QWidget* field, const FieldKind& kind)
{
  QJsonObject entry{
      {QLatin1String("objectName"), field->objectName()},
      {QLatin1String("class"), QString::fromLatin1(field->metaObject()->className())},
  };
  const QString label = labelFor(field);
  if (!label.isEmpty())
  {
    entry.insert(QLatin1String("label"), label);
  }
  if (!field->accessibleName().isEmpty())
  {
    entry.insert(QLatin1String("accessibleName"), field->accessibleName());
  }
  if (!field->toolTip().isEmpty())
  {
    entry.insert(QLatin1String("toolTip"), field->toolTip());
  }
  entry.insert(QLatin1String("selector"), selectorFor(field, label));
  entry.insert(QLatin1String("type"), kind.type);
  const QJsonObject keys = kind.keys(field);
  for (auto it = keys.begin(); it != keys.end(); ++it)
  {
    // insert replaces a key that exists, so a kind's own keys must not reuse the shared names,
    // such as "type" or "label".
    entry.insert(it.key(), it.value());
  }
  entry.insert(QLatin1String("enabled"), field->isEnabled());
  return entry;
}

}  // namespace

QJsonArray collectFormFields(QWidget* root, bool visibleOnly)
{
  QJsonArray fields;
  for (const FieldKind& kind : fieldKinds())
  {
    for (QWidget* field : kind.gather(root))
    {
      // isVisible is false when an ancestor is hidden, so fields on an unselected tab page are
      // skipped when visibleOnly is set.
      if (!visibleOnly || field->isVisible())
      {
        fields.append(describeField(field, kind));
      }
    }
  }
  return fields;
}

}  // namespace marionex
