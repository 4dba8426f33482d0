/*
 * Pins down the JSON forms of commands, transactions, responses, message types and error details,
 * and the behaviour of Result. Input is read leniently, with wrong types falling back to defaults,
 * while output is compared as whole objects or sorted key lists, so an extra key fails as surely
 * as a missing one. The reply test goes further and compares bytes, because toJsonText and
 * intoJsonText build the envelope around a finished result text.
 */
#include <marionex/json_writer.h>
#include <marionex/protocol.h>
#include <marionex/result.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace marionex;

namespace
{

// Text that does not parse yields an empty object without complaint, so a typo in a literal shows
// up only as a failed comparison.
QJsonObject parse(const char* text)
{
  return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Sorted, so a comparison says which keys exist and nothing about their order.
QStringList keys(const QJsonObject& json)
{
  QStringList list = json.keys();
  list.sort();
  return list;
}

}  // namespace

TEST(ProtocolCommand, ReadsLenientlyAndWritesEveryKey)
{
  // Values of the wrong type are not converted: the number 42 gives an empty id, not "42". The
  // unknown key x is ignored.
  const Command numberId = Command::fromJson(parse(R"({"id": 42, "command": 7, "params": [1], "x": 1})"));
  EXPECT_TRUE(numberId.id.isEmpty());
  EXPECT_TRUE(numberId.name.isEmpty());
  EXPECT_TRUE(numberId.params.isEmpty());

  const Command bare = Command::fromJson(parse(R"({"id": "a", "command": "click"})"));
  EXPECT_EQ(bare.id, "a");
  EXPECT_EQ(bare.name, "click");
  // Keys that were absent on input are still written, with empty objects for params and options.
  const QJsonObject written = bare.toJson();
  EXPECT_EQ(keys(written), (QStringList{"command", "id", "options", "params"}));
  EXPECT_EQ(written.value("params"), QJsonObject());
  EXPECT_EQ(written.value("options"), QJsonObject());

  const Command full = Command::fromJson(
      parse(R"({"id": "b", "command": "find", "params": {"query": "@name:x"}, "options": {"track_changes": true}})"));
  // Reading and writing again must change nothing, which also covers options and nested
  // parameters.
  EXPECT_EQ(Command::fromJson(full.toJson()).toJson(), full.toJson());
  EXPECT_EQ(full.params.value("query").toString(), "@name:x");
  EXPECT_TRUE(full.options.value("track_changes").toBool());
}

// Only a real false turns rollback off. The text "false", the number 0 and a missing key all leave
// it on, so a sloppy request keeps the protection.
TEST(ProtocolTransaction, RollbackFlagTakesOnlyBooleans)
{
  const struct
  {
    const char* json;
    bool expected;
  } cases[] = {
      {R"({"rollback_on_failure": false})", false},
      {R"({"rollback_on_failure": true})", true},
      {R"({"rollback_on_failure": "false"})", true},
      {R"({"rollback_on_failure": 0})", true},
      {R"({})", true},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(Transaction::fromJson(parse(c.json)).rollbackOnFailure, c.expected) << c.json;
  }
}

TEST(ProtocolTransaction, StepsKeepOnlyNameAndParams)
{
  // The number 3 is no step, yet it is kept as an empty one, so the step after it stays at index
  // 1. The second step loses its id and options.
  const Transaction read = Transaction::fromJson(parse(R"({"id": "t", "steps": [
      3,
      {"command": "click", "params": {"target": "@name:b"}, "id": "inner", "options": {"track_changes": true}}
  ]})"));
  EXPECT_EQ(read.id, "t");
  ASSERT_EQ(read.steps.size(), 2);
  EXPECT_TRUE(read.steps[0].name.isEmpty());
  EXPECT_TRUE(read.steps[0].params.isEmpty());
  EXPECT_EQ(read.steps[1].name, "click");
  EXPECT_EQ(read.steps[1].params.value("target").toString(), "@name:b");
  EXPECT_TRUE(read.steps[1].id.isEmpty());
  EXPECT_TRUE(read.steps[1].options.isEmpty());

  // A single object in place of the array is not taken as one step: the transaction has none.
  EXPECT_TRUE(Transaction::fromJson(parse(R"({"steps": {"command": "x"}})")).steps.isEmpty());

  const QJsonObject written = read.toJson();
  EXPECT_EQ(keys(written), (QStringList{"id", "rollback_on_failure", "steps", "transaction"}));
  EXPECT_EQ(written.value("transaction"), true);
  const QJsonObject step = written.value("steps").toArray().at(1).toObject();
  EXPECT_EQ(keys(step), (QStringList{"command", "params"}));
  EXPECT_EQ(Transaction::fromJson(written).toJson(), written);
}

TEST(ProtocolResponse, WritesOnlyTheKeysThatCarryMeaning)
{
  // An empty result and a duration that was never set leave no key behind.
  EXPECT_EQ(Response::ok("a", {}).toJson(), parse(R"({"id": "a", "success": true})"));

  Response timed = Response::ok("", {{"count", 2}});
  timed.durationMs = 5;
  EXPECT_EQ(timed.toJson(), parse(R"({"id": "", "success": true, "result": {"count": 2}, "duration_ms": 5})"));

  EXPECT_EQ(Response::fail("b", "ELEMENT_NOT_FOUND", "gone").toJson(),
            parse(R"({"id": "b", "success": false, "error": {"code": "ELEMENT_NOT_FOUND", "message": "gone"}})"));

  Response withDetails = Response::fail("c", "X", "m", {{"searched_path", "p"}});
  // A failure never shows a result, even when one was set.
  withDetails.result = QJsonObject{{"ignored", true}};
  EXPECT_EQ(withDetails.toJson(),
            parse(R"({"id": "c", "success": false, "error": {"code": "X", "message": "m", "details": {"searched_path": "p"}}})"));

  // An untouched response counts as a failure, and its error is written even though code and
  // message are empty.
  EXPECT_EQ(Response().toJson(), parse(R"({"id": "", "success": false, "error": {"code": "", "message": ""}})"));
}

// A reply written around a result text is byte for byte what Qt writes for the same envelope,
// whether the text has room around it or not, and leaves the response's result text behind.
TEST(ProtocolResponse, ReplyAroundAResultTextIsWhatQtWrites)
{
  // Produces a result text the way a writer with spare room does, so the envelope can be put
  // around it in place. Plain literals in the cases below take the path without that room.
  const auto roomy = [](const char* json) {
    JsonWriter out(Response::kEnvelopeRoom);
    out.raw(QString::fromUtf8(json));
    return out.take();
  };
  // Twice as long as the room, so the envelope cannot fit into it. The letter is one UTF-16 unit
  // but two bytes in UTF-8.
  const QString longId(2 * Response::kEnvelopeRoom, u'\u00e9');
  Response failed = Response::fail("f", "X", "m \"quoted\"");
  // Must not appear in the reply, as the response failed.
  failed.resultText = R"({"ignored":1})";
  struct Case
  {
    Response response;
    QString resultText;
    QJsonObject envelope;
  };
  // Besides texts with and without room, the rows cover an id that needs escapes, an empty result,
  // a result held as an object with no text, and a failure that carries a text.
  const Case cases[] = {
      {Response::ok("a", {}), roomy(R"({"windows":[{"count":1}],"x":"é"})"), {{"type", "response"}}},
      {Response::ok("b", {}), R"({"count":2})", {{"type", "response"}, {"alpha", true}}},
      {Response::ok(longId, {}), roomy(R"({"count":2})"), {{"type", "response"}}},
      {Response::ok("tab\t\"id\"", {}), roomy(R"({"count":2})"), {}},
      {Response::ok("e", {}), roomy("{}"), {{"type", "response"}}},
      {Response::ok("g", {{"count", 3}}), QString(), {{"type", "response"}}},
      {failed, failed.resultText, {{"type", "response"}}},
  };
  for (const Case& item : cases)
  {
    Response response = item.response;
    response.resultText = item.resultText;
    response.durationMs = 7;
    // The expected reply is the plain JSON form plus the envelope's keys. QJsonObject sorts its
    // keys, so "alpha" comes before duration_ms and "type" after success, and the text builders
    // must slot them in the same way.
    QJsonObject expected = response.toJson();
    for (auto it = item.envelope.begin(); it != item.envelope.end(); ++it)
    {
      expected.insert(it.key(), it.value());
    }
    const QByteArray qt = QJsonDocument(expected).toJson(QJsonDocument::Compact);
    EXPECT_EQ(response.toJsonText(item.envelope).toUtf8(), qt) << qt.constData();
    // Writing the reply must not alter the result text, even where the envelope could have used
    // the room around it.
    EXPECT_EQ(response.resultText, item.resultText);
    // Comes last because it is called on an rvalue and may use the response up.
    EXPECT_EQ(std::move(response).intoJsonText(item.envelope).toUtf8(), qt) << qt.constData();
  }
}

TEST(ProtocolResponse, TransactionResponseWritesAllSixKeys)
{
  // Unlike a single response, this one writes its zeros, its empty list and its false values too.
  EXPECT_EQ(TransactionResponse().toJson(), parse(R"({"id": "", "success": false, "completed_steps": 0,
      "total_steps": 0, "steps_results": [], "rollback_performed": false})"));
}

TEST(ProtocolMessageType, WireWordsAreExact)
{
  const std::pair<MessageType, const char*> words[] = {
      {MessageType::Command, "command"},         {MessageType::Response, "response"},
      {MessageType::Event, "event"},             {MessageType::Subscribe, "subscribe"},
      {MessageType::Unsubscribe, "unsubscribe"}, {MessageType::RecordStart, "record_start"},
      {MessageType::RecordStop, "record_stop"},
  };
  for (const auto& [type, word] : words)
  {
    EXPECT_EQ(messageTypeToString(type), word);
    EXPECT_EQ(stringToMessageType(word), type);
  }
  // A value without a word gives "unknown", and the list below shows that this word does not read
  // back as a type.
  EXPECT_EQ(messageTypeToString(static_cast<MessageType>(7)), "unknown");
  // Matching is exact: neither a capital letter nor a leading space is forgiven.
  for (const char* text : {"Command", " command", "", "unknown", "transaction"})
  {
    EXPECT_FALSE(stringToMessageType(text).has_value()) << text;
  }
}

TEST(ProtocolErrors, ElementNotFoundDetailsLeaveOutEmptyParts)
{
  // The searched path is written even when empty, as it is the one part that is always there.
  EXPECT_EQ(buildElementNotFoundError("", "", {}), parse(R"({"searched_path": ""})"));
  EXPECT_EQ(buildElementNotFoundError("A/B", "A", {"x", "y"}),
            parse(R"({"searched_path": "A/B", "partial_match": "A", "available_children": ["x", "y"]})"));
}

TEST(ProtocolResult, HoldsValueOrError)
{
  const auto good = Result<QString>::ok("v");
  EXPECT_TRUE(good);
  EXPECT_EQ(good.value(), "v");
  EXPECT_EQ(good.valueOr("f"), "v");

  // On failure valueOr hands back the fallback, while for the good result above it ignored it.
  const auto bad = Result<QJsonObject>::fail({"TIMEOUT", "late", {}});
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.valueOr(QJsonObject{{"f", 1}}), (QJsonObject{{"f", 1}}));
  EXPECT_EQ(bad.error().code, "TIMEOUT");

  // The form without a value still tells success from failure and carries the error.
  EXPECT_TRUE(Result<void>::ok());
  const auto failed = Result<void>::fail({"X", "m", {}});
  EXPECT_FALSE(failed.success());
  EXPECT_EQ(failed.error().message, "m");
}
