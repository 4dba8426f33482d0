/*
 * Exercises the commands that read and write properties and run methods, sent through a
 * CommandExecutor with errors read back by code and message. The invoke command finds a widget by
 * selector and passes no arguments, while call looks an object up by name in a table and converts
 * JSON arguments and return values. Further tests cover undoing a failed transaction, the listings
 * of objects and custom commands, and variantToJson. The helper classes carry Q_OBJECT inside a
 * source file, which is why its moc output is included at the end.
 */
#include "command_test_helpers.h"

#include <marionex/error_codes.h>
#include <marionex/variant_json.h>

#include <QCheckBox>
#include <QDate>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QUrl>

#include <gtest/gtest.h>

using namespace marionex;

namespace
{

// An object to call into by name.
class Calculator : public QObject
{
  Q_OBJECT

public:
  // Must stay the first method of the class: the listing test expects the first entry to be add.
  Q_INVOKABLE int add(int a, int b) { return a + b; }
  Q_INVOKABLE int twice(int a) { return 2 * a; }
  Q_INVOKABLE QString greet(const QString& name) { return "Hello " + name; }
  // Returns a map with a list inside, to show that nested return values are converted as well.
  Q_INVOKABLE QVariantMap info() { return {{"answer", 42}, {"tags", QStringList{"x"}}}; }
  Q_INVOKABLE QDate today() { return QDate(2024, 1, 2); }
  // Takes a pointer, which no JSON value can be turned into, so the call is expected to be refused
  // before this body runs.
  Q_INVOKABLE int widthOf(QWidget* widget) { return widget->width(); }

signals:
  // Part of the meta-object like the methods above, and there to prove that listings leave signals
  // out.
  void changed();

private slots:
  // The meta-object knows private slots by name too, so this one can be found, yet it must be
  // neither callable nor listed.
  void hidden() {}
};

// Its form with a parameter is listed before the one without.
class Resettable : public QWidget
{
  Q_OBJECT

public:
  // The order of the two forms matters: a search that stopped at the first method named reset
  // would find the one that needs an int and fail.
  Q_INVOKABLE void reset(int to) { value_ = to; }
  Q_INVOKABLE void reset() { value_ = 0; }

  // Starts away from 0 so that a reset which did nothing shows up.
  int value_ = 5;
};

// Gives each test an executor with one registered object named "calc". The executor receives the
// address of the table, so objects a test adds later are visible to it as well. The table and the
// calculator are declared before the executor and thus outlive it.
class CallTest : public ::testing::Test
{
protected:
  CallTest()
  {
    objects_.insert("calc", &calculator_);
    executor_.setRegisteredObjects(&objects_);
  }

  // Sends the args key even when there are no arguments, as an empty array.
  QJsonObject call(const QString& method, const QJsonArray& args = {})
  {
    return run(executor_, "call", {{"object", "calc"}, {"method", method}, {"args", args}});
  }

  Calculator calculator_;
  CommandExecutor::ObjectTable objects_;
  CommandExecutor executor_;
};

}  // namespace

TEST(PropertyCommands, GetPropertyReadsDeclaredAndDynamicProperties)
{
  QSpinBox spin;
  spin.setObjectName("spin");
  // Five billion does not fit in 32 bits, so the check below reads it with toInteger rather than
  // toInt.
  spin.setProperty("big", qlonglong(5'000'000'000));
  CommandExecutor executor;

  EXPECT_EQ(run(executor, "get_property", {{"target", "@name:spin"}, {"property", "objectName"}}),
            (QJsonObject{{"property", "objectName"}, {"value", "spin"}}));
  EXPECT_EQ(run(executor, "get_property", {{"target", "@name:spin"}, {"property", "big"}}).value("value").toInteger(),
            5'000'000'000);
  const QJsonObject unknown = run(executor, "get_property", {{"target", "@name:spin"}, {"property", "nope"}});
  EXPECT_EQ(errorCode(unknown), errors::PropertyNotFound);
  EXPECT_EQ(errorMessage(unknown), "Property 'nope' not found");
  const QJsonObject unnamed = run(executor, "get_property", {{"target", "@name:spin"}});
  EXPECT_EQ(errorCode(unnamed), errors::InvalidParams);
  EXPECT_EQ(errorMessage(unnamed), "Missing 'property' parameter");
  // Leaving out the target counts as an element that was not found, unlike a missing property
  // name, which is an invalid parameter.
  EXPECT_EQ(errorCode(run(executor, "get_property", {{"property", "value"}})), errors::ElementNotFound);
}

TEST(PropertyCommands, SetPropertyConvertsAndRollsBack)
{
  QSpinBox spin;
  spin.setObjectName("spin");
  // Differs from the 5 written below, so the write must really change something.
  spin.setValue(1);
  QCheckBox check;
  check.setObjectName("check");
  CommandExecutor executor;

  EXPECT_EQ(run(executor, "set_property", {{"target", "@name:spin"}, {"property", "value"}, {"value", 5}}),
            (QJsonObject{{"property_set", true}, {"property", "value"}}));
  EXPECT_EQ(spin.value(), 5);

  // QWidget declares width without a setter, so Qt refuses the write and the command reports the
  // property as read-only.
  const QJsonObject readOnly = run(executor, "set_property", {{"target", "@name:spin"}, {"property", "width"}, {"value", 3}});
  EXPECT_EQ(errorCode(readOnly), errors::PropertyReadOnly);
  EXPECT_EQ(errorMessage(readOnly), "Failed to set property 'width'");

  // An undeclared name becomes a dynamic property although the write reports failure.
  EXPECT_EQ(errorCode(run(executor, "set_property", {{"target", "@name:check"}, {"property", "note"}, {"value", "hi"}})),
            errors::PropertyReadOnly);
  // The value is there although the command failed: QObject::setProperty stores an undeclared name
  // as a dynamic property but still returns false.
  EXPECT_EQ(run(executor, "get_property", {{"target", "@name:check"}, {"property", "note"}}).value("value").toString(), "hi");

  // Two steps that work are followed by one that cannot. Both earlier changes must be undone: the
  // spin box goes from 8 back to the 5 it had when the transaction began, not to its first value
  // 1, and the box is unchecked again. The rollback setting is left alone, so this also shows that
  // undoing is the default.
  Transaction transaction;
  transaction.steps = {
      Command{{}, "set_property", {{"target", "@name:spin"}, {"property", "value"}, {"value", 8}}, {}},
      Command{{}, "set_property", {{"target", "@name:check"}, {"property", "checked"}, {"value", true}}, {}},
      Command{{}, "set_property", {{"target", "@name:spin"}, {"property", "width"}, {"value", 3}}, {}},
  };
  const TransactionResponse response = executor.execute(transaction);
  EXPECT_FALSE(response.success);
  EXPECT_TRUE(response.rollbackPerformed);
  EXPECT_EQ(spin.value(), 5);
  EXPECT_FALSE(check.isChecked());

  // Here the failing step is itself the one with a side effect, since it creates the dynamic
  // property and then reports failure. Undoing only the steps that succeeded would leave "extra"
  // behind.
  Transaction dynamic;
  dynamic.steps = {
      Command{{}, "set_property", {{"target", "@name:spin"}, {"property", "extra"}, {"value", 1}}, {}},
  };
  executor.execute(dynamic);
  EXPECT_FALSE(spin.property("extra").isValid()) << "the failed step rolled its dynamic property back";
}

TEST(PropertyCommands, TrackedSetPropertyReportsTheChange)
{
  QCheckBox check;
  check.setObjectName("check");
  CommandExecutor executor;
  // Change tracking is an option of the command, not a parameter, so the Command is built in full
  // and executed directly.
  Command command{"c1", "set_property", {{"target", "@name:check"}, {"property", "checked"}, {"value", true}},
                  {{"track_changes", true}}};
  const Response response = executor.execute(command);
  EXPECT_EQ(response.result.value("changes").toArray(),
            (QJsonArray{QJsonObject{{"property", "checked"}, {"old", false}, {"new", true}}}));
}

TEST(PropertyCommands, InvokeCallsTheFormWithoutArguments)
{
  QPushButton button;
  button.setObjectName("button");
  // Counts clicks, so the test sees that the slot ran and not just that the answer says so.
  QSignalSpy clicked(&button, &QPushButton::clicked);
  CommandExecutor executor;
  EXPECT_EQ(run(executor, "invoke", {{"target", "@name:button"}, {"method", "click"}}),
            (QJsonObject{{"invoked", true}, {"method", "click"}}));
  EXPECT_EQ(clicked.count(), 1);

  // The method exists but needs a bool, so the failure is worded differently from that of a name
  // the widget lacks.
  EXPECT_EQ(errorMessage(run(executor, "invoke", {{"target", "@name:button"}, {"method", "setVisible"}})),
            "Failed to invoke method 'setVisible'");
  const QJsonObject unknown = run(executor, "invoke", {{"target", "@name:button"}, {"method", "fly"}});
  EXPECT_EQ(errorCode(unknown), errors::InvocationFailed);
  EXPECT_EQ(errorMessage(unknown), "Method 'fly' not found");
  EXPECT_EQ(errorMessage(run(executor, "invoke", {{"target", "@name:button"}})), "Missing 'method' parameter");
}

TEST(PropertyCommands, InvokeFindsTheArgumentFreeOverloadListedSecond)
{
  Resettable widget;
  widget.setObjectName("resettable");
  CommandExecutor executor;
  // The answer alone could be wrong, so the value checked next proves that the form without
  // arguments ran.
  EXPECT_TRUE(run(executor, "invoke", {{"target", "@name:resettable"}, {"method", "reset"}}).value("invoked").toBool());
  EXPECT_EQ(widget.value_, 0);
}

TEST_F(CallTest, CallMarshalsArgumentsAndReturnValues)
{
  EXPECT_EQ(call("add", {2, 3}), (QJsonObject{{"invoked", true}, {"method", "add"}, {"return", 5}}));
  // The text "21" becomes the int 21, and twice returns 42.
  EXPECT_EQ(call("twice", {"21"}).value("return").toInt(), 42) << "text converts to the int parameter";
  EXPECT_EQ(call("greet", {"Ann"}).value("return").toString(), "Hello Ann");
  EXPECT_EQ(call("info").value("return").toObject(),
            (QJsonObject{{"answer", 42}, {"tags", QJsonArray{"x"}}}));
  // A date comes back as text in ISO form, as JSON has no date type.
  EXPECT_EQ(call("today").value("return").toString(), "2024-01-02");

  // One argument too many is refused instead of being dropped, and the message names both counts.
  const QJsonObject mismatch = call("twice", {1, 2});
  EXPECT_EQ(errorCode(mismatch), errors::InvocationFailed);
  EXPECT_EQ(errorMessage(mismatch), "Method 'twice' found but parameter count mismatch (got 2 args, expected 1)");
  EXPECT_EQ(errorMessage(call("divide")), "Method 'divide' not found");
  // The counts in this message agree at 0, so it is the access level that rules the slot out. It
  // is reported with the same wording as a wrong count.
  EXPECT_EQ(errorMessage(call("hidden")), "Method 'hidden' found but parameter count mismatch (got 0 args, expected 0)")
      << "private slots are not callable";
}

TEST_F(CallTest, CallRefusesArgumentsItCannotBuild)
{
  // Null, text that looks like a selector and a plain number are all refused alike: call does not
  // look widgets up for pointer parameters. The message counts arguments from 1.
  for (const QJsonValue& argument : {QJsonValue(QJsonValue::Null), QJsonValue("@name:calc"), QJsonValue(3)})
  {
    const QJsonObject refused = call("widthOf", {argument});
    EXPECT_EQ(errorCode(refused), errors::InvocationFailed);
    EXPECT_EQ(errorMessage(refused), "Cannot pass argument 1 of method 'widthOf': unsupported type QWidget*");
  }
}

TEST_F(CallTest, CallChecksItsParametersAndTheObjectTable)
{
  EXPECT_EQ(errorMessage(run(executor_, "call", {{"method", "add"}})), "Missing 'object' parameter");
  EXPECT_EQ(errorMessage(run(executor_, "call", {{"object", "calc"}})), "Missing 'method' parameter");
  const QJsonObject unknown = run(executor_, "call", {{"object", "other"}, {"method", "add"}});
  EXPECT_EQ(errorCode(unknown), errors::ElementNotFound);
  EXPECT_EQ(errorMessage(unknown), "Registered object 'other' not found");

  auto gone = std::make_unique<QObject>();
  objects_.insert("gone", gone.get());
  // The object dies after it was registered. The table keeps its entry, so the command can tell a
  // deleted object from a name that was never there.
  gone.reset();
  EXPECT_EQ(errorMessage(run(executor_, "call", {{"object", "gone"}, {"method", "add"}})),
            "Registered object 'gone' has been deleted");

  // An executor without any table answers as if the name were unknown.
  CommandExecutor bare;
  EXPECT_EQ(errorMessage(run(bare, "call", {{"object", "calc"}, {"method", "add"}})), "Registered object 'calc' not found");
}

TEST_F(CallTest, ListObjectsShowsOwnPublicMethods)
{
  auto gone = std::make_unique<QObject>();
  objects_.insert("gone", gone.get());
  gone.reset();

  const QJsonObject listed = run(executor_, "list_objects");
  // The deleted object is counted along with the calculator, since it still has an entry.
  EXPECT_EQ(listed.value("count").toInt(), 2);
  QJsonObject calc;
  QJsonObject dead;
  // Entries are told apart by name, so the test does not depend on their order.
  for (const QJsonValue& entry : listed.value("objects").toArray())
  {
    (entry.toObject().value("name") == "calc" ? calc : dead) = entry.toObject();
  }
  EXPECT_EQ(calc.value("class").toString(), "Calculator");
  const QJsonArray methods = calc.value("methods").toArray();
  ASSERT_FALSE(methods.isEmpty());
  EXPECT_EQ(methods.first().toObject(), (QJsonObject{{"name", "add"},
                                                     {"signature", "add(int,int)"},
                                                     {"returnType", "int"},
                                                     {"parameterTypes", QJsonArray{"int", "int"}}}));
  // Looks for three kinds of method that must stay out, even though the meta-object offers them
  // all.
  for (const QJsonValue& method : methods)
  {
    EXPECT_NE(method.toObject().value("name").toString(), "changed") << "signals are not listed";
    EXPECT_NE(method.toObject().value("name").toString(), "hidden") << "private slots are not listed";
    EXPECT_NE(method.toObject().value("name").toString(), "deleteLater") << "inherited slots are not listed";
  }
  // With the object gone its class cannot be asked for, so the entry says "null" and lists no
  // methods.
  EXPECT_EQ(dead, (QJsonObject{{"name", "gone"}, {"class", "null"}, {"methods", QJsonArray()}}));
}

TEST(ObjectListings, EmptyWithoutTables)
{
  CommandExecutor executor;
  EXPECT_EQ(run(executor, "list_objects"), (QJsonObject{{"objects", QJsonArray()}, {"count", 0}}));
  EXPECT_EQ(run(executor, "list_custom_commands"), (QJsonObject{{"commands", QJsonArray()}, {"count", 0}}));

  // Listing names a custom command without running it, so an empty callback will do.
  CommandExecutor::CommandTable commands{{"open_file", [](const QJsonObject&) { return QJsonObject(); }}};
  executor.setCustomCommands(&commands);
  EXPECT_EQ(run(executor, "list_custom_commands"), (QJsonObject{{"commands", QJsonArray{"open_file"}}, {"count", 1}}));
}

TEST(VariantJson, ConvertsByType)
{
  EXPECT_TRUE(variantToJson(QVariant()).isNull());
  EXPECT_EQ(variantToJson(QVariant(7u)), QJsonValue(7));
  // 2^40 needs more than 32 bits, which shows that large unsigned values are not cut down to int.
  EXPECT_EQ(variantToJson(QVariant(qulonglong(1) << 40)).toInteger(), qint64(1) << 40);
  // 1.5 has an exact binary form, so float and double agree and can be compared directly.
  EXPECT_EQ(variantToJson(QVariant(1.5f)), QJsonValue(1.5));
  EXPECT_EQ(variantToJson(QVariantList{1, "a", QVariantList{true}}), (QJsonArray{1, "a", QJsonArray{true}}));
  EXPECT_EQ(variantToJson(QJsonObject{{"k", 1}}), (QJsonObject{{"k", 1}}));
  // A short is not treated as a number but comes out as the text "3".
  EXPECT_EQ(variantToJson(QVariant::fromValue<short>(3)), QJsonValue("3"));
  EXPECT_EQ(variantToJson(QUrl("http://x")), QJsonValue("http://x"));
  // A rectangle has no text form in QVariant, and the result is null rather than an empty string.
  EXPECT_TRUE(variantToJson(QVariant::fromValue(QRectF(0, 0, 1, 1))).isNull());
}

#include "property_commands_test.moc"
