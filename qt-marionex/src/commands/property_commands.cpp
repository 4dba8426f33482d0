/*
 * Reads and writes widget properties, calls methods, and lists what the application has registered
 * with the executor. Property commands and "invoke" address a widget in the tree through the
 * executor's resolver, while "call" addresses an object by its name in the executor's object
 * table. Method calls are passed on to the helpers in method_call, whose answer is returned
 * unchanged. Writing a property also leaves an undo action with the executor, holding the value
 * read before the write.
 */
#include "commands/property_commands.h"

#include "commands/method_call.h"

#include <marionex/command_executor.h>
#include <marionex/error_codes.h>
#include <marionex/variant_json.h>

#include <QJsonArray>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

namespace marionex
{
namespace
{

QJsonObject missing(const char* parameter)
{
  return commandError(errors::InvalidParams, QStringLiteral("Missing '%1' parameter").arg(QLatin1String(parameter)));
}

// Resolves "target", then reads the named text parameter, which must not be empty.
template <typename Act>
QJsonObject onTargetWith(CommandExecutor& executor, const QJsonObject& params, const char* parameter, Act act)
{
  // The target is resolved before the text parameter is looked at, so when both are bad the caller
  // is told about the element.
  QString error;
  QWidget* target = executor.resolveTarget(params, error);
  if (target == nullptr)
  {
    return commandError(errors::ElementNotFound, error);
  }
  // A value that is not a string reads as empty text and is answered as missing, the same as an
  // absent one.
  const QString text = params.value(QLatin1String(parameter)).toString();
  if (text.isEmpty())
  {
    return missing(parameter);
  }
  return act(target, text);
}

QJsonObject getProperty(CommandExecutor& executor, const QJsonObject& params)
{
  return onTargetWith(executor, params, "property", [](QWidget* target, const QString& name) {
    // Reads declared and dynamic properties alike. An invalid variant is how Qt reports an unknown
    // name, so a dynamic property and a declared one both pass the check below as long as they
    // hold a value.
    const QVariant value = target->property(name.toUtf8().constData());
    if (!value.isValid())
    {
      return commandError(errors::PropertyNotFound, QStringLiteral("Property '%1' not found").arg(name));
    }
    return QJsonObject{{QLatin1String("property"), name}, {QLatin1String("value"), variantToJson(value)}};
  });
}

// Picks the variant type from the JSON type. Every number is written as a double, so 5 arrives as
// 5.0, and setProperty converts it to the type of a declared property. Arrays, objects and null
// take the generic conversion.
QVariant valueToWrite(const QJsonValue& json)
{
  if (json.isBool())
  {
    return json.toBool();
  }
  if (json.isDouble())
  {
    return json.toDouble();
  }
  if (json.isString())
  {
    return json.toString();
  }
  return json.toVariant();
}

QJsonObject setProperty(CommandExecutor& executor, const QJsonObject& params)
{
  return onTargetWith(executor, params, "property", [&executor, &params](QWidget* target, const QString& name) {
    const QByteArray propertyName = name.toUtf8();
    // Must be read before the write below, since this is the value the undo action puts back.
    const QVariant previous = target->property(propertyName.constData());
    // The action may run much later, when the widget is already gone. The QPointer turns null on
    // deletion, so the undo then does nothing instead of touching a dead widget. The name and old
    // value are captured by copy because the locals end with this call.
    executor.recordUndo(CommandExecutor::UndoAction{
        [guarded = QPointer<QWidget>(target), propertyName, previous]() {
          if (guarded)
          {
            guarded->setProperty(propertyName.constData(), previous);
          }
        },
        QStringLiteral("Restore %1").arg(name)});
    if (!target->setProperty(propertyName.constData(), valueToWrite(params.value(QLatin1String("value")))))
    {
      return commandError(errors::PropertyReadOnly, QStringLiteral("Failed to set property '%1'").arg(name));
    }
    return QJsonObject{{QLatin1String("property_set"), true}, {QLatin1String("property"), name}};
  });
}

// Checks the parameters first and the object afterwards, the reverse of onTargetWith. The object
// comes from the registered table, so it need not be a widget.
QJsonObject call(CommandExecutor& executor, const QJsonObject& params)
{
  const QString objectName = params.value(QLatin1String("object")).toString();
  if (objectName.isEmpty())
  {
    return missing("object");
  }
  const QString method = params.value(QLatin1String("method")).toString();
  if (method.isEmpty())
  {
    return missing("method");
  }
  // The table itself can be absent, which is answered like an unknown name.
  const CommandExecutor::ObjectTable* objects = executor.registeredObjects();
  if (objects == nullptr || !objects->contains(objectName))
  {
    return commandError(errors::ElementNotFound, QStringLiteral("Registered object '%1' not found").arg(objectName));
  }
  // An entry can outlive its object. The name is then still known but the pointer is null, and a
  // message of its own tells this apart from a name that was never registered.
  QObject* object = objects->value(objectName).data();
  if (object == nullptr)
  {
    return commandError(errors::ElementNotFound, QStringLiteral("Registered object '%1' has been deleted").arg(objectName));
  }
  // Missing "args" become an empty array, which selects a method without parameters.
  return callMethod(object, method, params.value(QLatin1String("args")).toArray());
}

// Describes the methods declared by the object's own class. Starting at methodOffset skips
// inherited ones, so the long list from QObject or QWidget does not appear, although callMethod
// does search inherited methods.
QJsonArray ownCallableMethods(const QObject* object)
{
  QJsonArray methods;
  const QMetaObject* meta = object->metaObject();
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
  {
    const QMetaMethod method = meta->method(i);
    // Signals have a different method type and are left out; public slots and invokable methods
    // remain.
    const bool callable = method.methodType() == QMetaMethod::Method || method.methodType() == QMetaMethod::Slot;
    if (!callable || method.access() != QMetaMethod::Public)
    {
      continue;
    }
    QJsonArray parameterTypes;
    for (const QByteArray& type : method.parameterTypes())
    {
      parameterTypes.append(QString::fromUtf8(type));
    }
    methods.append(QJsonObject{
        {QLatin1String("name"), QString::fromUtf8(method.name())},
        {QLatin1String("signature"), QString::fromUtf8(method.methodSignature())},
        {QLatin1String("returnType"), QString::fromUtf8(method.typeName())},
        {QLatin1String("parameterTypes"), parameterTypes},
    });
  }
  return methods;
}

// Entries whose object was deleted stay in the list with class "null" and no methods, so the count
// matches the table rather than the live objects.
QJsonObject listObjects(const CommandExecutor& executor)
{
  QJsonArray entries;
  if (const CommandExecutor::ObjectTable* objects = executor.registeredObjects())
  {
    for (auto it = objects->begin(); it != objects->end(); ++it)
    {
      const QObject* object = it.value().data();
      entries.append(QJsonObject{
          {QLatin1String("name"), it.key()},
          {QLatin1String("class"), object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("null")},
          {QLatin1String("methods"), object ? ownCallableMethods(object) : QJsonArray()},
      });
    }
  }
  return QJsonObject{{QLatin1String("objects"), entries}, {QLatin1String("count"), static_cast<int>(entries.size())}};
}

// Gives only the names of the custom commands; without a table the list is empty and count is 0.
QJsonObject listCustomCommands(const CommandExecutor& executor)
{
  QJsonArray names;
  if (const CommandExecutor::CommandTable* commands = executor.customCommands())
  {
    for (auto it = commands->begin(); it != commands->end(); ++it)
    {
      names.append(it.key());
    }
  }
  return QJsonObject{{QLatin1String("commands"), names}, {QLatin1String("count"), static_cast<int>(names.size())}};
}

}  // namespace

// Each lambda keeps a reference to the executor, which must therefore live as long as the
// registered commands.
void registerPropertyCommands(CommandExecutor& executor)
{
  executor.registerCommand(QStringLiteral("get_property"),
                           [&executor](const QJsonObject& params) { return getProperty(executor, params); });
  executor.registerCommand(QStringLiteral("set_property"),
                           [&executor](const QJsonObject& params) { return setProperty(executor, params); });
  // Unlike "call", this acts on a widget from the tree, takes no arguments and gives back no
  // return value.
  executor.registerCommand(QStringLiteral("invoke"), [&executor](const QJsonObject& params) {
    return onTargetWith(executor, params, "method",
                        [](QWidget* target, const QString& name) { return invokeMethodWithoutArguments(target, name); });
  });
  executor.registerCommand(QStringLiteral("call"), [&executor](const QJsonObject& params) { return call(executor, params); });
  executor.registerCommand(QStringLiteral("list_objects"), [&executor](const QJsonObject&) { return listObjects(executor); });
  executor.registerCommand(QStringLiteral("list_custom_commands"),
                           [&executor](const QJsonObject&) { return listCustomCommands(executor); });
}

}  // namespace marionex
