/*
 * Calls methods of a QObject by name through Qt's meta-object system and reports the outcome as
 * JSON. One entry point matches public methods by argument count, converts the JSON arguments, and
 * performs a raw metacall so that it can also return a value. The other runs a parameterless
 * method of any access and drops its result. Both search with the same first-match helper and
 * answer failures with the same error code.
 */
#include "commands/method_call.h"

#include <marionex/command_handler.h>
#include <marionex/error_codes.h>
#include <marionex/variant_json.h>

#include <QMetaMethod>
#include <QObject>

#include <array>
#include <optional>

namespace marionex
{
namespace
{

// Bounds the fixed arrays in callMethod, so the argument count must be checked against it before
// they are filled.
constexpr qsizetype maxArguments = 10;

QJsonObject failed(const QString& message)
{
  return commandError(errors::InvocationFailed, message);
}

QJsonObject invoked(const QString& name)
{
  return QJsonObject{{QLatin1String("invoked"), true}, {QLatin1String("method"), name}};
}

// Walks the methods from index 0, so inherited ones are included and those of base classes come
// before those of the derived class. The predicate chooses among overloads, and the first accepted
// one wins.
std::optional<QMetaMethod> firstMethod(const QObject* object, const QString& name,
                                       const std::function<bool(const QMetaMethod&)>& accept)
{
  const QMetaObject* meta = object->metaObject();
  const QByteArray wanted = name.toUtf8();
  for (int i = 0; i < meta->methodCount(); ++i)
  {
    const QMetaMethod method = meta->method(i);
    if (method.name() == wanted && accept(method))
    {
      return method;
    }
  }
  return std::nullopt;
}

bool returnsValue(const QMetaMethod& method)
{
  // A return type unknown to the meta-type system is not Void, so it counts as a value here and
  // callMethod then refuses it by its invalid meta type.
  return method.returnType() != QMetaType::Void && qstrlen(method.typeName()) > 0;
}

// JSON can build values, never pointers: a pointer parameter would receive null.
bool canBuildFromJson(QMetaType type)
{
  constexpr QMetaType::TypeFlags pointers = QMetaType::PointerToQObject | QMetaType::IsPointer | QMetaType::PointerToGadget;
  return type.isValid() && !(type.flags() & pointers);
}

// A value of the parameter's type made from a JSON argument; a QVariant parameter takes it as is.
QVariant argumentFor(const QJsonValue& json, QMetaType type)
{
  QVariant value = json.toVariant();
  if (type.id() != QMetaType::QVariant && value.metaType() != type)
  {
    // A failed conversion leaves a default value of the type, as a missing argument would.
    value.convert(type);
  }
  return value;
}

}  // namespace

QJsonObject callMethod(QObject* object, const QString& name, const QJsonArray& args)
{
  // Only the number of arguments is compared, not their types. Of two public overloads taking one
  // parameter, the one with the lower method index is called.
  const auto method = firstMethod(object, name, [&args](const QMetaMethod& m) {
    return m.parameterCount() == args.size() && m.access() == QMetaMethod::Public;
  });
  if (!method)
  {
    // A second search without conditions tells a wrong argument count from an unknown name. The
    // expected count in the message is that of the first method with this name.
    if (const auto sameName = firstMethod(object, name, [](const QMetaMethod&) { return true; }))
    {
      return failed(QStringLiteral("Method '%1' found but parameter count mismatch (got %2 args, expected %3)")
                        .arg(name)
                        .arg(args.size())
                        .arg(sameName->parameterCount()));
    }
    return failed(QStringLiteral("Method '%1' not found").arg(name));
  }
  if (args.size() > maxArguments)
  {
    return failed(QStringLiteral("Failed to invoke method '%1'").arg(name));
  }

  // Slot 0 receives the return value, the arguments follow.
  std::array<void*, maxArguments + 1> argv{};
  // Owns the converted values that argv points into, so it has to stay alive and unmoved until the
  // metacall returns.
  std::array<QVariant, maxArguments> arguments;
  for (qsizetype i = 0; i < args.size(); ++i)
  {
    const QMetaType type = method->parameterMetaType(static_cast<int>(i));
    if (!canBuildFromJson(type))
    {
      return failed(QStringLiteral("Cannot pass argument %1 of method '%2': unsupported type %3")
                        .arg(i + 1)
                        .arg(name, QString::fromLatin1(method->parameterTypeName(static_cast<int>(i)))));
    }
    arguments[i] = argumentFor(args.at(i), type);
    // A QVariant parameter needs the address of the variant itself, any other type the address of
    // the value stored inside. With two arguments, slots 1 and 2 are filled and slot 0 stays free
    // for the result.
    argv[i + 1] = type.id() == QMetaType::QVariant ? static_cast<void*>(&arguments[i]) : arguments[i].data();
  }

  const bool hasReturn = returnsValue(*method);
  const QMetaType returnType = method->returnMetaType();
  QVariant returned;
  if (hasReturn)
  {
    if (!returnType.isValid())
    {
      return failed(QStringLiteral("Cannot return a value of method '%1': unsupported type %2")
                        .arg(name, QString::fromLatin1(method->typeName())));
    }
    // Constructing the variant with the return type gives the callee a default value of the right
    // type to assign into. For a QVariant return, the empty variant itself is the target.
    if (returnType.id() != QMetaType::QVariant)
    {
      returned = QVariant(returnType);
    }
    argv[0] = returnType.id() == QMetaType::QVariant ? static_cast<void*>(&returned) : returned.data();
  }

  // The metacall subtracts each class's method count from the index as it is passed along and ends
  // negative once a class has handled it. A result of zero or more therefore means that no class
  // did. The call runs directly in the current thread.
  if (QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, method->methodIndex(), argv.data()) >= 0)
  {
    return failed(QStringLiteral("Failed to invoke method '%1'").arg(name));
  }
  QJsonObject answer = invoked(name);
  // A method returning an empty QVariant gets no "return" key, just like a void method.
  if (hasReturn && returned.isValid())
  {
    answer.insert(QLatin1String("return"), variantToJson(returned));
  }
  return answer;
}

QJsonObject invokeMethodWithoutArguments(QObject* object, const QString& name)
{
  if (!firstMethod(object, name, [](const QMetaMethod&) { return true; }))
  {
    return failed(QStringLiteral("Method '%1' not found").arg(name));
  }
  // Overloads are listed one by one; only the form without parameters can be called here.
  const auto callable = firstMethod(object, name, [](const QMetaMethod& m) { return m.parameterCount() == 0; });
  // With AutoConnection the call is direct when the object lives in the current thread. Otherwise
  // it is queued, and success then means posted, not finished.
  if (!callable || !callable->invoke(object, Qt::AutoConnection))
  {
    return failed(QStringLiteral("Failed to invoke method '%1'").arg(name));
  }
  return invoked(name);
}

}  // namespace marionex
