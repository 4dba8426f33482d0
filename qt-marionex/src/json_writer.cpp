#include <marionex/json_writer.h>

#include <QCborValue>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

namespace marionex
{
namespace
{

char hexDigit(unsigned value)
{
  return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

// The units written as a backslash and a letter, and their letters.
constexpr std::u16string_view kEscapedUnits = u"\"\\\b\f\n\r\t";
constexpr std::u16string_view kEscapeLetters = u"\"\\bfnrt";

bool isHighSurrogate(char16_t unit)
{
  return unit >= 0xd800 && unit < 0xdc00;
}

bool isLowSurrogate(char16_t unit)
{
  return unit >= 0xdc00 && unit < 0xe000;
}

}  // namespace

JsonWriter::JsonWriter(qsizetype room) : text_(room, u' '), room_(room) {}

QString JsonWriter::take()
{
  if (room_ > 0)
  {
    // Grown while the room in front is still part of the text, the buffer can grow in place;
    // dropping that front part then only moves the text's start.
    text_.reserve(text_.size() + room_);
    text_.remove(0, room_);
    room_ = 0;
  }
  return std::move(text_);
}

void JsonWriter::separate()
{
  if (comma_)
  {
    text_.append(u',');
  }
  comma_ = true;
}

void JsonWriter::beginObject()
{
  separate();
  text_.append(u'{');
  comma_ = false;
}

void JsonWriter::endObject()
{
  text_.append(u'}');
  comma_ = true;
}

void JsonWriter::beginArray()
{
  separate();
  text_.append(u'[');
  comma_ = false;
}

void JsonWriter::endArray()
{
  text_.append(u']');
  comma_ = true;
}

void JsonWriter::key(QLatin1StringView name)
{
  separate();
  text_.append(u'"').append(name).append(QLatin1StringView("\":"));
  comma_ = false;
}

void JsonWriter::key(QStringView name)
{
  separate();
  writeString(name);
  text_.append(u':');
  comma_ = false;
}

void JsonWriter::value(const QJsonValue& json)
{
  switch (json.type())
  {
  case QJsonValue::Bool:
    value(json.toBool());
    return;
  case QJsonValue::Double:
    // Integers keep every digit; only the CBOR form tells them from doubles.
    if (const QCborValue number = QCborValue::fromJsonValue(json); number.isInteger())
    {
      value(number.toInteger());
    }
    else
    {
      value(json.toDouble());
    }
    return;
  case QJsonValue::String:
    value(QStringView(json.toString()));
    return;
  case QJsonValue::Array:
    value(json.toArray());
    return;
  case QJsonValue::Object:
    value(json.toObject());
    return;
  case QJsonValue::Null:
  case QJsonValue::Undefined:
    null();
    return;
  }
}

void JsonWriter::value(const QJsonObject& json)
{
  object(json, {});
}

void JsonWriter::value(const QJsonArray& json)
{
  beginArray();
  for (const QJsonValue& element : json)
  {
    value(element);
  }
  endArray();
}

void JsonWriter::value(QStringView text)
{
  separate();
  writeString(text);
}

void JsonWriter::value(bool flag)
{
  separate();
  text_.append(flag ? QLatin1StringView("true") : QLatin1StringView("false"));
}

void JsonWriter::value(qint64 number)
{
  separate();
  char digits[24];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
  text_.append(QLatin1StringView(digits, written.ptr));
}

void JsonWriter::value(double number)
{
  separate();
  // JSON has no infinities and no NaN.
  text_.append(std::isfinite(number) ? QString::number(number, 'g', QLocale::FloatingPointShortest)
                                     : QStringLiteral("null"));
}

void JsonWriter::null()
{
  separate();
  text_.append(QLatin1StringView("null"));
}

void JsonWriter::raw(QStringView json)
{
  separate();
  text_.append(json);
}

void JsonWriter::object(const QJsonObject& members, std::span<const LateMember> late)
{
  beginObject();
  auto next = late.begin();
  const auto writeLate = [this, &next] {
    const Mark before = mark();
    key(next->key);
    if (!next->write(*this))
    {
      rewind(before);
    }
    ++next;
  };
  for (auto it = members.constBegin(); it != members.constEnd(); ++it)
  {
    const QString name = it.key();
    while (next != late.end() && QStringView(name).compare(next->key) > 0)
    {
      writeLate();
    }
    key(QStringView(name));
    value(it.value());
  }
  while (next != late.end())
  {
    writeLate();
  }
  endObject();
}

void JsonWriter::rewind(Mark to)
{
  text_.truncate(to.size);
  comma_ = to.comma;
}

QString JsonWriter::write(const QJsonValue& json)
{
  JsonWriter writer;
  writer.value(json);
  return writer.take();
}

// Escapes what JSON requires and copies the rest; a lone surrogate, which UTF-8 cannot carry,
// becomes an escape as in Qt's own writer.
void JsonWriter::writeString(QStringView text)
{
  const qsizetype start = text_.size();
  // At most six units for one, and the quotes.
  text_.resize(start + 6 * text.size() + 2);
  char16_t* out = reinterpret_cast<char16_t*>(text_.data()) + start;
  const auto shortEscape = [&out](char16_t letter) {
    *out++ = u'\\';
    *out++ = letter;
  };
  const auto unicodeEscape = [&out, &shortEscape](char16_t unit) {
    shortEscape(u'u');
    for (int shift = 12; shift >= 0; shift -= 4)
    {
      *out++ = static_cast<char16_t>(hexDigit((unit >> shift) & 0xf));
    }
  };
  *out++ = u'"';
  const char16_t* in = text.utf16();
  const char16_t* const end = in + text.size();
  while (in != end)
  {
    const char16_t unit = *in++;
    if (unit >= 0x20 && unit != u'"' && unit != u'\\' && !isHighSurrogate(unit) && !isLowSurrogate(unit))
    {
      *out++ = unit;
      continue;
    }
    if (const auto letter = kEscapedUnits.find(unit); letter != std::u16string_view::npos)
    {
      shortEscape(kEscapeLetters[letter]);
    }
    else if (isHighSurrogate(unit) && in != end && isLowSurrogate(*in))
    {
      *out++ = unit;
      *out++ = *in++;
    }
    else
    {
      unicodeEscape(unit);
    }
  }
  *out++ = u'"';
  text_.truncate(out - reinterpret_cast<const char16_t*>(text_.constData()));
}

}  // namespace marionex
