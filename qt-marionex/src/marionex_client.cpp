/*
 * Turns typed calls into named commands with JSON parameters, hands them to a CommandExecutor and
 * maps each Response to a Result. The command methods all end in executeForResult, either directly
 * or through execute, which keeps only success or the error. Methods that return a single value
 * pass the result object through pick, which takes one key out of it and converts it. The
 * parameter helpers work on their own copies, so nothing is shared between calls except the
 * executor.
 */
#include <marionex/marionex_client.h>

#include <marionex/command.h>
#include <marionex/response.h>

#include <QUuid>

namespace marionex
{

namespace
{

// A QString, not a Latin-1 literal, because withText takes its key as one and the screenshot
// methods pass this key there.
const QString kTarget = QStringLiteral("target");

// Takes the parameters by value and adds the target to that copy. The insert replaces any "target"
// member already there.
QJsonObject targeted(const QString& target, QJsonObject params = {})
{
  params.insert(kTarget, target);
  return params;
}

// A text parameter that is sent only when it is not empty.
QJsonObject withText(QJsonObject params, const QString& key, const QString& value)
{
  if (!value.isEmpty())
  {
    params.insert(key, value);
  }
  return params;
}

// One key of a successful result, or the command's error unchanged.
template <typename T, typename Convert>
Result<T> pick(const Result<QJsonObject>& result, const char* key, Convert convert)
{
  // The error goes through before convert runs, so convert only ever sees values from a command
  // that succeeded.
  if (!result)
  {
    return Result<T>::fail(result.error());
  }
  // A key missing from the result reaches convert as an Undefined value, so convert decides the
  // fallback: false, an empty string, an empty array, or Undefined itself.
  return Result<T>::ok(convert(result.value().value(QLatin1String(key))));
}

}  // namespace

// executor_ is read from ownedExecutor_, so ownedExecutor_ has to be declared first in the class:
// members are initialised in declaration order, whatever the order written here.
MarionexClient::MarionexClient(QObject* parent)
    : QObject(parent), ownedExecutor_(std::make_unique<CommandExecutor>(this)), executor_(ownedExecutor_.get())
{
}

// Borrows the executor: ownedExecutor_ stays empty, so the caller must keep the executor alive for
// as long as commands are sent. It must not be null, as executeForResult dereferences it without a
// check.
MarionexClient::MarionexClient(CommandExecutor* executor, QObject* parent) : QObject(parent), executor_(executor) {}

MarionexClient::~MarionexClient() = default;

Result<QJsonObject> MarionexClient::executeForResult(const QString& command, const QJsonObject& params)
{
  // Each call gets a fresh UUID as its command id, so repeated calls with equal parameters still
  // carry different ids.
  const Response response =
      executor_->execute(Command{QUuid::createUuid().toString(QUuid::WithoutBraces), command, params, {}});
  // Reads the result through resultObject() and not the result field, because a response may hold
  // its result as JSON text, which must be parsed first.
  return response.success ? Result<QJsonObject>::ok(response.resultObject()) : Result<QJsonObject>::fail(response.error);
}

// For commands whose result holds nothing the caller needs; the result object is dropped and the
// error is kept as it came.
Result<void> MarionexClient::execute(const QString& command, const QJsonObject& params)
{
  const Result<QJsonObject> result = executeForResult(command, params);
  return result ? Result<void>::ok() : Result<void>::fail(result.error());
}

Result<void> MarionexClient::click(const QString& target)
{
  return execute(QStringLiteral("click"), targeted(target));
}

Result<void> MarionexClient::doubleClick(const QString& target)
{
  return execute(QStringLiteral("double_click"), targeted(target));
}

Result<void> MarionexClient::rightClick(const QString& target)
{
  return execute(QStringLiteral("right_click"), targeted(target));
}

// The text is sent even when it is empty, while clear_first is sent only when true.
Result<void> MarionexClient::type(const QString& target, const QString& text, bool clearFirst)
{
  QJsonObject params = targeted(target, {{QLatin1String("text"), text}});
  if (clearFirst)
  {
    params.insert(QLatin1String("clear_first"), true);
  }
  return execute(QStringLiteral("type"), params);
}

// Modifiers go out as an array of strings in the given order, and the member is left out when
// there are none.
Result<void> MarionexClient::key(const QString& target, const QString& key, const QStringList& modifiers)
{
  QJsonObject params = targeted(target, {{QLatin1String("key"), key}});
  if (!modifiers.isEmpty())
  {
    params.insert(QLatin1String("modifiers"), QJsonArray::fromStringList(modifiers));
  }
  return execute(QStringLiteral("key"), params);
}

Result<void> MarionexClient::keySequence(const QString& target, const QString& sequence)
{
  return execute(QStringLiteral("key_sequence"), targeted(target, {{QLatin1String("sequence"), sequence}}));
}

// The two ends travel as "from" and "to", so this command carries no "target" member.
Result<void> MarionexClient::drag(const QString& from, const QString& to)
{
  return execute(QStringLiteral("drag"), {{QLatin1String("from"), from}, {QLatin1String("to"), to}});
}

// Both deltas are always sent, a zero included.
Result<void> MarionexClient::scroll(const QString& target, int deltaX, int deltaY)
{
  return execute(QStringLiteral("scroll"),
                 targeted(target, {{QLatin1String("delta_x"), deltaX}, {QLatin1String("delta_y"), deltaY}}));
}

Result<void> MarionexClient::hover(const QString& target)
{
  return execute(QStringLiteral("hover"), targeted(target));
}

Result<void> MarionexClient::focus(const QString& target)
{
  return execute(QStringLiteral("focus"), targeted(target));
}

// A null value is sent as JSON null, but an Undefined one never arrives: QJsonObject drops members
// whose value is Undefined.
Result<void> MarionexClient::setValue(const QString& target, const QJsonValue& value)
{
  return execute(QStringLiteral("set_value"), targeted(target, {{QLatin1String("value"), value}}));
}

Result<void> MarionexClient::setProperty(const QString& target, const QString& property, const QJsonValue& value)
{
  return execute(QStringLiteral("set_property"),
                 targeted(target, {{QLatin1String("property"), property}, {QLatin1String("value"), value}}));
}

// Hands the value over with its JSON type intact. A successful result without a "value" member
// gives an ok Result holding Undefined.
Result<QJsonValue> MarionexClient::getProperty(const QString& target, const QString& property)
{
  return pick<QJsonValue>(
      executeForResult(QStringLiteral("get_property"), targeted(target, {{QLatin1String("property"), property}})),
      "value", [](const QJsonValue& value) { return value; });
}

Result<void> MarionexClient::invoke(const QString& target, const QString& method)
{
  return execute(QStringLiteral("invoke"), targeted(target, {{QLatin1String("method"), method}}));
}

// The Result and the bool inside it answer different questions: a failed command is an error,
// while an ok Result holding false means the reply said false, or had no boolean under "exists".
Result<bool> MarionexClient::exists(const QString& target)
{
  return pick<bool>(executeForResult(QStringLiteral("exists"), targeted(target)), "exists",
                    [](const QJsonValue& value) { return value.toBool(false); });
}

Result<bool> MarionexClient::isVisible(const QString& target)
{
  return pick<bool>(executeForResult(QStringLiteral("is_visible"), targeted(target)), "visible",
                    [](const QJsonValue& value) { return value.toBool(false); });
}

// Reads the "text" property through get_property. Only a JSON string comes through; toString()
// does not convert other types, so a value of 42 would give an empty string.
Result<QString> MarionexClient::getText(const QString& target)
{
  return pick<QString>(
      executeForResult(QStringLiteral("get_property"), targeted(target, {{QLatin1String("property"), "text"}})),
      "value", [](const QJsonValue& value) { return value.toString(); });
}

Result<QJsonArray> MarionexClient::listProperties(const QString& target)
{
  return pick<QJsonArray>(executeForResult(QStringLiteral("list_properties"), targeted(target)), "properties",
                          [](const QJsonValue& value) { return value.toArray(); });
}

Result<QJsonObject> MarionexClient::getTree(int depth, bool includeInvisible)
{
  QJsonObject params;
  // A negative depth means no depth is sent at all, while 0 is sent as a real value.
  if (depth >= 0)
  {
    params.insert(QLatin1String("depth"), depth);
  }
  if (includeInvisible)
  {
    params.insert(QLatin1String("include_invisible"), true);
  }
  return executeForResult(QStringLiteral("get_tree"), params);
}

// maxResults is passed on unchecked, so zero and negative numbers reach the command as they are.
Result<QJsonObject> MarionexClient::find(const QString& query, int maxResults)
{
  return executeForResult(QStringLiteral("find"),
                          {{QLatin1String("query"), query}, {QLatin1String("max_results"), maxResults}});
}

Result<QJsonObject> MarionexClient::describe(const QString& target)
{
  return executeForResult(QStringLiteral("describe"), targeted(target));
}

Result<QJsonObject> MarionexClient::getActions(const QString& target)
{
  return executeForResult(QStringLiteral("get_actions"), targeted(target));
}

// An empty root leaves the parameters empty instead of sending an empty string.
Result<QJsonObject> MarionexClient::getFormFields(const QString& root)
{
  return executeForResult(QStringLiteral("get_form_fields"), withText({}, QStringLiteral("root"), root));
}

// No timer runs here: the timeout is only a parameter, and the call returns when the executor
// does.
Result<void> MarionexClient::waitFor(const QString& target, const QString& condition, int timeoutMs)
{
  return execute(QStringLiteral("wait"), targeted(target, {{QLatin1String("condition"), condition},
                                                           {QLatin1String("timeout_ms"), timeoutMs}}));
}

Result<void> MarionexClient::waitIdle(int timeoutMs)
{
  return execute(QStringLiteral("wait_idle"), {{QLatin1String("timeout_ms"), timeoutMs}});
}

Result<void> MarionexClient::waitSignal(const QString& target, const QString& signal, int timeoutMs)
{
  return execute(QStringLiteral("wait_signal"),
                 targeted(target, {{QLatin1String("signal"), signal}, {QLatin1String("timeout_ms"), timeoutMs}}));
}

Result<void> MarionexClient::sleep(int ms)
{
  return execute(QStringLiteral("sleep"), {{QLatin1String("ms"), ms}});
}

// With an empty target the command gets no "target" member, unlike the methods that use targeted,
// which send even an empty one.
Result<QJsonObject> MarionexClient::screenshot(const QString& target)
{
  return executeForResult(QStringLiteral("screenshot"), withText({}, kTarget, target));
}

Result<QJsonObject> MarionexClient::screenshotAnnotated(const QString& target)
{
  // The same command as screenshot, told apart only by the annotate flag.
  return executeForResult(QStringLiteral("screenshot"), withText({{QLatin1String("annotate"), true}}, kTarget, target));
}

// Names its receiver "object", not "target". Arguments keep their order, and an empty list is left
// out.
Result<QJsonObject> MarionexClient::call(const QString& object, const QString& method, const QJsonArray& args)
{
  QJsonObject params{{QLatin1String("object"), object}, {QLatin1String("method"), method}};
  if (!args.isEmpty())
  {
    params.insert(QLatin1String("args"), args);
  }
  return executeForResult(QStringLiteral("call"), params);
}

Result<QJsonObject> MarionexClient::listObjects()
{
  return executeForResult(QStringLiteral("list_objects"), {});
}

Result<QJsonObject> MarionexClient::listCustomCommands()
{
  return executeForResult(QStringLiteral("list_custom_commands"), {});
}

Result<void> MarionexClient::quit()
{
  return execute(QStringLiteral("quit"), {});
}

}  // namespace marionex
