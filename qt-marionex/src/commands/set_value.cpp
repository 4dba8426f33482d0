/*
 * Sets the main value of a widget from JSON, with the meaning of the value chosen by the widget's
 * kind: an index, a number, a state, a text, a date or an item. A chain of casts finds the kind
 * and either applies the value directly or passes it to a helper that validates and searches. An
 * outcome is empty only when no kind applied; a value refused by its kind is an outcome too and
 * ends the search. The changes go through the widgets' own setters, not through simulated input.
 */
#include "commands/set_value.h"

#include <marionex/command_handler.h>
#include <marionex/error_codes.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <optional>

namespace marionex
{
namespace
{

// Outcome of one widget kind: nothing when the kind does not apply, else the answer.
using Outcome = std::optional<QJsonObject>;

QJsonObject valueSet()
{
  return QJsonObject{{QLatin1String("value_set"), true}};
}

QJsonObject invalid(const QString& message)
{
  return commandError(errors::InvalidParams, message);
}

// Anything but a whole JSON number gives 0: 3 stays 3, while 2.5 and the string "3" both become 0.
int wholeNumber(const QJsonValue& value)
{
  return value.toInt(0);
}

// Tries the combined form first, then a date, then a time. "2024-05-01T10:30:00" sets both parts,
// while "10:30:00" sets the time and leaves the date alone.
Outcome setDateTime(QDateTimeEdit* edit, const QString& text)
{
  if (const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODate); dateTime.isValid())
  {
    edit->setDateTime(dateTime);
  }
  else if (const QDate date = QDate::fromString(text, Qt::ISODate); date.isValid())
  {
    edit->setDate(date);
  }
  else if (const QTime time = QTime::fromString(text, Qt::ISODate); time.isValid())
  {
    edit->setTime(time);
  }
  else
  {
    return invalid(QStringLiteral("Invalid date/time format. Use ISO format (YYYY-MM-DD, HH:MM:SS, or YYYY-MM-DDTHH:MM:SS)"));
  }
  return valueSet();
}

// A number is a row counted from 0, anything else is looked up as the exact item text. In a list
// of three rows, 2 selects the last one and 3 is answered as not found.
Outcome setListRow(QListWidget* list, const QJsonValue& value)
{
  if (value.isDouble())
  {
    const int row = wholeNumber(value);
    if (row >= 0 && row < list->count())
    {
      list->setCurrentRow(row);
      return valueSet();
    }
  }
  else if (const QList<QListWidgetItem*> items = list->findItems(value.toString(), Qt::MatchExactly); !items.isEmpty())
  {
    list->setCurrentItem(items.first());
    return valueSet();
  }
  return invalid(QStringLiteral("Item not found in list"));
}

Outcome setTreeItem(QTreeWidget* tree, const QString& text)
{
  // Searches all levels but only column 0. Where several items have the same text, the first one
  // found is selected.
  const QList<QTreeWidgetItem*> items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 0);
  if (items.isEmpty())
  {
    return invalid(QStringLiteral("Item not found in tree"));
  }
  tree->setCurrentItem(items.first());
  return valueSet();
}

Outcome setTableCell(QTableWidget* table, const QJsonValue& value)
{
  if (value.isObject())
  {
    const QJsonObject cell = value.toObject();
    // Coordinates are tried before the text. When they lie outside the table, "text" still gets
    // its chance: row 9 with text "Total" in a table of five rows selects the cell reading
    // "Total".
    if (cell.contains(QLatin1String("row")) && cell.contains(QLatin1String("column")))
    {
      const int row = wholeNumber(cell.value(QLatin1String("row")));
      const int column = wholeNumber(cell.value(QLatin1String("column")));
      if (row >= 0 && row < table->rowCount() && column >= 0 && column < table->columnCount())
      {
        table->setCurrentCell(row, column);
        return valueSet();
      }
    }
    if (cell.contains(QLatin1String("text")))
    {
      const QList<QTableWidgetItem*> items =
          table->findItems(cell.value(QLatin1String("text")).toString(), Qt::MatchExactly);
      if (!items.isEmpty())
      {
        table->setCurrentItem(items.first());
        return valueSet();
      }
    }
  }
  return invalid(QStringLiteral(R"(Invalid value for table. Use {"row": n, "column": m} or {"text": "value"})"));
}

// The kinds in the order they are tried: the first that applies decides.
Outcome setByKind(QWidget* widget, const QJsonValue& value)
{
  // Empty for any value that is not a string, so kinds that also take numbers test isDouble first.
  const QString text = value.toString();
  if (auto* tabs = qobject_cast<QTabWidget*>(widget))
  {
    tabs->setCurrentIndex(wholeNumber(value));
    return valueSet();
  }
  // A number is an index, anything else is taken as the text of an entry.
  if (auto* combo = qobject_cast<QComboBox*>(widget))
  {
    value.isDouble() ? combo->setCurrentIndex(wholeNumber(value)) : combo->setCurrentText(text);
    return valueSet();
  }
  // The spin box clamps the number to its range: with a maximum of 10, a value of 50 ends up as
  // 10.
  if (auto* spin = qobject_cast<QSpinBox*>(widget))
  {
    spin->setValue(wholeNumber(value));
    return valueSet();
  }
  if (auto* doubleSpin = qobject_cast<QDoubleSpinBox*>(widget))
  {
    doubleSpin->setValue(value.toDouble(0.0));
    return valueSet();
  }
  // The base class covers sliders, dials and scroll bars together.
  if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
  {
    slider->setValue(wholeNumber(value));
    return valueSet();
  }
  // A plain push button cannot hold a state, so it fails this condition, matches no later kind and
  // is answered as unsupported.
  if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr && button->isCheckable())
  {
    button->setChecked(value.toBool(false));
    return valueSet();
  }
  // setText emits textChanged but not textEdited, so code listening only for user edits does not
  // react.
  if (auto* lineEdit = qobject_cast<QLineEdit*>(widget))
  {
    lineEdit->setText(text);
    return valueSet();
  }
  if (auto* textEdit = qobject_cast<QTextEdit*>(widget))
  {
    textEdit->setPlainText(text);
    return valueSet();
  }
  if (auto* plainTextEdit = qobject_cast<QPlainTextEdit*>(widget))
  {
    plainTextEdit->setPlainText(text);
    return valueSet();
  }
  // Date-only and time-only editors derive from this class and are handled here too.
  if (auto* dateTimeEdit = qobject_cast<QDateTimeEdit*>(widget))
  {
    return setDateTime(dateTimeEdit, text);
  }
  if (auto* progress = qobject_cast<QProgressBar*>(widget))
  {
    progress->setValue(wholeNumber(value));
    return valueSet();
  }
  if (auto* label = qobject_cast<QLabel*>(widget))
  {
    value.isDouble() ? label->setNum(value.toDouble()) : label->setText(text);
    return valueSet();
  }
  // As with buttons, a group box counts only when it is checkable.
  if (auto* group = qobject_cast<QGroupBox*>(widget); group != nullptr && group->isCheckable())
  {
    group->setChecked(value.toBool(false));
    return valueSet();
  }
  if (auto* stack = qobject_cast<QStackedWidget*>(widget))
  {
    stack->setCurrentIndex(wholeNumber(value));
    return valueSet();
  }
  if (auto* calendar = qobject_cast<QCalendarWidget*>(widget))
  {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
    {
      return invalid(QStringLiteral("Invalid date format. Use ISO format (YYYY-MM-DD)"));
    }
    calendar->setSelectedDate(date);
    return valueSet();
  }
  if (auto* list = qobject_cast<QListWidget*>(widget))
  {
    return setListRow(list, value);
  }
  // Tree items are found by text alone, so a value that is not a string skips this kind and ends
  // as unsupported.
  if (auto* tree = qobject_cast<QTreeWidget*>(widget); tree != nullptr && value.isString())
  {
    return setTreeItem(tree, text);
  }
  if (auto* table = qobject_cast<QTableWidget*>(widget))
  {
    return setTableCell(table, value);
  }
  // Reached only when no kind accepted the widget; the caller turns it into the error answer.
  return std::nullopt;
}

}  // namespace

QJsonObject setWidgetValue(QWidget* widget, const QJsonValue& value)
{
  // Tests whether a kind applied, not whether it succeeded, so messages such as an invalid date
  // are passed on unchanged.
  if (Outcome outcome = setByKind(widget, value))
  {
    return *outcome;
  }
  return commandError(errors::InvocationFailed, QStringLiteral("Widget type does not support set_value"));
}

}  // namespace marionex
