/*
 * Compares the text JsonWriter builds with Qt's own compact output, byte for byte in UTF-8, over
 * single values and over one text of more than two million characters. The other tests compare
 * with literal text, for features such as late members merged into an object, raw pieces,
 * rewinding to a mark and spare room around the buffer. The writer is driven as a stream: begin
 * and end calls pair up, a key comes before its value, and text() or take() is read once the
 * outermost container is closed.
 */
#include <marionex/json_writer.h>

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qt_printers.h"

using namespace marionex;

namespace
{

// Builds text from bare UTF-16 code units, so that a case can hold a lone surrogate or an embedded
// zero, which a UTF-8 literal passed to fromUtf8 could not deliver.
QString units(std::initializer_list<char16_t> codes)
{
  QString text;
  for (const char16_t code : codes)
  {
    text.append(QChar(code));
  }
  return text;
}

}  // namespace

// Whatever the value, the text is the one Qt writes for it, and it reads back as the same value.
TEST(JsonWriter, WritesEveryValueAsQtDoes)
{
  // Several numbers sit where integer and floating forms part ways: 9223372036854775808.0 is 2^63,
  // one above the largest qint64, while its negative is exactly the smallest one.
  const struct
  {
    const char* what;
    QJsonValue value;
  } cases[] = {
      {"empty text", QString()},
      {"quotes and backslashes", QString(R"(say "hi" \ \\n)")},
      {"short escapes", QString("\b\f\n\r\t")},
      {"other control characters", units({0x01, 0x1f, 0x00, 'a', 0x7f})},
      {"two-byte and three-byte characters", QString::fromUtf8("é ü ß 中文 €")},
      {"surrogate pair", QString::fromUtf8("go 😀!")},
      {"lone high surrogate before a letter", units({'a', 0xd800, 'x'})},
      {"lone high surrogate at the end", units({'a', 0xdbff})},
      {"lone low surrogate", units({0xdc00, 'b'})},
      {"swapped surrogates", units({0xdc00, 0xd800})},
      {"true", true},
      {"false", false},
      {"null", QJsonValue::Null},
      {"zero", 0},
      {"negative int", -17},
      {"int extremes", QJsonArray{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}},
      {"64-bit integer", qint64{1} << 60},
      {"64-bit extremes", QJsonArray{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}},
      {"whole double", 3.0},
      {"whole doubles beyond 53 bits", QJsonArray{static_cast<double>(qint64{1} << 60), 1e18, -1e17}},
      {"whole doubles at the ends of 64-bit integers", QJsonArray{-9223372036854775808.0, 9223372036854775808.0}},
      {"whole doubles beyond 64-bit integers", QJsonArray{1.5e19, -1.5e19}},
      {"double of 2^64", 18446744073709551616.0},
      {"large double", 1e20},
      {"huge double", 1.5e300},
      {"fraction", 0.1},
      {"negative fraction", -2.75},
      {"negative zero", -0.0},
      {"tiny", 1e-7},
      {"long fraction", 123456789012.5},
      {"infinity", std::numeric_limits<double>::infinity()},
      {"not a number", std::nan("")},
      {"empty containers", QJsonArray{QJsonObject(), QJsonArray()}},
      {"nested", QJsonObject{{"b", QJsonArray{1, "two", QJsonObject{{"z", false}, {"a", QJsonValue::Null}}}},
                             {"a", QJsonObject{{"deep", QJsonArray{QJsonArray{2.5}}}}}}},
      {"keys that need escapes", QJsonObject{{"quo\"te", 1}, {QString::fromUtf8("clé"), 2}, {"Zed", 3}, {"", 4}}},
  };
  for (const auto& c : cases)
  {
    // QJsonDocument takes an array or an object at the top, so each value is wrapped in an array
    // to let Qt write it at all.
    const QJsonArray wrapped{c.value};
    const QByteArray written = JsonWriter::write(wrapped).toUtf8();
    EXPECT_EQ(written, QJsonDocument(wrapped).toJson(QJsonDocument::Compact)) << c.what;
    // Both sides are parsed texts, not the original value: Qt writes infinity and not-a-number as
    // null, so those cases would never equal what went in.
    EXPECT_EQ(QJsonDocument::fromJson(written).array(), QJsonDocument::fromJson(QJsonDocument(wrapped).toJson()).array())
        << c.what;
  }
}

TEST(JsonWriter, MergesLateMembersInKeyOrderAndDropsThoseThatWriteNothing)
{
  const QJsonObject members{{"beta", 1}, {"delta", 2}};
  // Late members are listed in key order, ready to be merged with the sorted keys of the object.
  // The callback's return value decides whether the member stays: "charlie" writes [] and returns
  // false, so its key, its brackets and its comma all have to vanish.
  const JsonWriter::LateMember late[] = {
      {QLatin1StringView("alpha"), [](JsonWriter& out) { out.raw(u"[1,2]"); return true; }},
      {QLatin1StringView("charlie"), [](JsonWriter& out) {
         out.beginArray();
         out.endArray();
         return false;
       }},
      {QLatin1StringView("echo"), [](JsonWriter& out) {
         out.value(QJsonObject{{"x", true}});
         return true;
       }},
  };
  JsonWriter out;
  out.beginArray();
  out.object(members, late);
  // The one late member here is "charlie", which drops out, so an object without other members
  // must close as {} with nothing left inside.
  out.object({}, std::span(late).subspan(1, 1));
  // Raw text goes in unchecked and may hold several elements. The writer puts the comma in front
  // of it, while the comma between 1 and 2 is part of the piece.
  out.raw(u"1,2");
  out.endArray();
  EXPECT_EQ(out.text(), uR"([{"alpha":[1,2],"beta":1,"delta":2,"echo":{"x":true}},{},1,2])");
}

// Room kept around the text is no part of it, before or after a rewind.
TEST(JsonWriter, RoomAroundTheTextIsNoPartOfIt)
{
  for (const qsizetype room : {0, 1, 256})
  {
    JsonWriter out(room);
    out.beginObject();
    out.key(QLatin1StringView("a"));
    // The mark lies between the key and its value. Rewinding therefore drops true but keeps "a":,
    // and the writer must again expect a value without a comma before it.
    const JsonWriter::Mark before = out.mark();
    out.value(true);
    out.rewind(before);
    out.value(QStringView(u"x"));
    out.endObject();
    EXPECT_EQ(out.text(), uR"({"a":"x"})") << room;
    EXPECT_EQ(out.take(), uR"({"a":"x"})") << room;
  }
  // A writer that was given room but no content yields an empty text, not the blank room.
  EXPECT_EQ(JsonWriter(8).take(), QString());
}

// A text of several megabytes grows many times, with its pages mapped ahead while it is written;
// every piece still lands where it belongs.
TEST(JsonWriter, LargeTextGrownManyTimesIsWhatQtWrites)
{
  QJsonArray expected;
  JsonWriter out(64);
  out.beginArray();
  for (int i = 0; i < 30000; ++i)
  {
    const QJsonObject entry{{"index", i}, {"name", QString("entry \"%1\"\t\\ é").arg(i)}, {"even", i % 2 == 0}};
    const QString rawText = QString(R"({"raw":%1})").arg(i);
    expected.append(entry);
    expected.append(QJsonObject{{"raw", i}});
    // The two writes must follow the same order as the two appends above, since the texts are
    // compared as a whole.
    out.value(entry);
    out.raw(rawText);
  }
  out.endArray();
  const QString text = out.take();
  // Guards the test itself: from a start of 64 the text must pass 2,097,152 characters, or it
  // would not have grown often enough to prove much. About 70 characters a round are needed for
  // that.
  EXPECT_GT(text.size(), 2 << 20);
  EXPECT_EQ(text.toUtf8(), QJsonDocument(expected).toJson(QJsonDocument::Compact));
}
