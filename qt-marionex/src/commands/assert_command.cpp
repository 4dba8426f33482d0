/*
 * Registers the "assert" command, which resolves a widget, reads one of its properties and
 * compares it with the value in the request. The property is first turned into a JSON value, whose
 * type then decides how the expected value is read. The operator word picks a function from a
 * table built once. A comparison that doesn't hold is still a normal reply with "passed" false;
 * the error reply is for a target that can't be resolved.
 */
#include "commands/assert_command.h"

#include <marionex/command_executor.h>
#include <marionex/error_codes.h>

#include <QHash>
#include <QWidget>

#include <functional>

namespace marionex
{
namespace
{

// Integers and floating point stay numbers; everything else is compared as its text.
QJsonValue actualValue(const QVariant& value)
{
  switch (value.typeId())
  {
  // An invalid QVariant, which property() returns for a name the widget doesn't have, becomes JSON
  // null.
  case QMetaType::UnknownType:
    return QJsonValue::Null;
  case QMetaType::Bool:
    return value.toBool();
  case QMetaType::Int:
  case QMetaType::LongLong:
    return value.toLongLong();
  case QMetaType::Double:
  case QMetaType::Float:
    return value.toDouble();
  default:
    return value.toString();
  }
}

QString textForm(const QJsonValue& value)
{
  return value.isString() ? value.toString() : QString();
}

// Takes a JSON number as it is and parses a string, so 5 and "5" both give 5.0; text that isn't a
// number gives 0.0.
double expectedNumber(const QJsonValue& expected)
{
  return expected.isDouble() ? expected.toDouble() : textForm(expected).toDouble();
}

double actualNumber(const QJsonValue& actual)
{
  return actual.isDouble() ? actual.toDouble() : 0.0;
}

// The type of the actual value picks the rule. With actual true, expected "TRUE" is lowered to
// "true" and matches; with actual 5, expected "5.0" is parsed and matches; otherwise both sides
// are compared as text.
bool equalsExpected(const QJsonValue& actual, const QJsonValue& expected)
{
  if (actual.isBool())
  {
    const bool expectedBool =
        expected.isBool() ? expected.toBool() : textForm(expected).toLower() == QLatin1String("true");
    return actual.toBool() == expectedBool;
  }
  if (actual.isDouble())
  {
    return actual.toDouble() == expectedNumber(expected);
  }
  return textForm(expected) == textForm(actual);
}

using Comparison = std::function<bool(const QJsonValue& actual, const QJsonValue& expected)>;

// The statics are built on the first call and later calls return the same table, so iterators
// taken from separate calls can be compared.
const QHash<QString, Comparison>& comparisons()
{
  static const Comparison equal = equalsExpected;
  static const Comparison notEqual = [](const QJsonValue& a, const QJsonValue& e) { return !equalsExpected(a, e); };
  static const Comparison greater = [](const QJsonValue& a, const QJsonValue& e) { return actualNumber(a) > expectedNumber(e); };
  static const Comparison greaterOrEqual = [](const QJsonValue& a, const QJsonValue& e) {
    return actualNumber(a) >= expectedNumber(e);
  };
  static const Comparison less = [](const QJsonValue& a, const QJsonValue& e) { return actualNumber(a) < expectedNumber(e); };
  static const Comparison lessOrEqual = [](const QJsonValue& a, const QJsonValue& e) {
    return actualNumber(a) <= expectedNumber(e);
  };
  static const QHash<QString, Comparison> table{
      {QStringLiteral("=="), equal},
      {QStringLiteral("equals"), equal},
      {QStringLiteral("!="), notEqual},
      {QStringLiteral("not_equals"), notEqual},
      {QStringLiteral(">"), greater},
      {QStringLiteral("gt"), greater},
      {QStringLiteral(">="), greaterOrEqual},
      {QStringLiteral("gte"), greaterOrEqual},
      {QStringLiteral("<"), less},
      {QStringLiteral("lt"), less},
      {QStringLiteral("<="), lessOrEqual},
      {QStringLiteral("lte"), lessOrEqual},
      {QStringLiteral("contains"),
       [](const QJsonValue& a, const QJsonValue& e) { return textForm(a).contains(textForm(e)); }},
  };
  return table;
}

QJsonObject assertProperty(CommandExecutor& executor, const QJsonObject& params)
{
  QString error;
  QWidget* target = executor.resolveTarget(params, error);
  if (target == nullptr)
  {
    return commandError(errors::ElementNotFound, error);
  }
  const QString property = params.value(QLatin1String("property")).toString();
  const QString op = params.value(QLatin1String("operator")).toString(QStringLiteral("=="));
  const QJsonValue expected = params.value(QLatin1String("value"));
  const QJsonValue actual = actualValue(target->property(property.toUtf8().constData()));

  const auto comparison = comparisons().constFind(op);
  // The end check must come first: an unknown operator has no function to call, and it gives
  // "passed" false instead.
  const bool passed = comparison != comparisons().constEnd() && (*comparison)(actual, expected);
  QJsonObject result{
      {QLatin1String("passed"), passed},
      {QLatin1String("property"), property},
      {QLatin1String("operator"), op},
      {QLatin1String("actual"), actual},
  };
  if (!expected.isUndefined())
  {
    result.insert(QLatin1String("expected"), expected);
  }
  return result;
}

}  // namespace

void registerAssertCommand(CommandExecutor& executor)
{
  executor.registerCommand(QStringLiteral("assert"),
                           [&executor](const QJsonObject& params) { return assertProperty(executor, params); });
}

}  // namespace marionex
