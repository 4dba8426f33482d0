#include <marionex/json_writer.h>

#include <QCborValue>
#include <QLocale>

#include <charconv>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <system_error>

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

}  // namespace

JsonWriter::JsonWriter(qsizetype room) : text_(room, u' '), room_(room) {}

QString JsonWriter::take()
{
  stopPrefault();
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
    put(u',');
  }
  comma_ = true;
}

void JsonWriter::beginObject()
{
  separate();
  put(u'{');
  comma_ = false;
}

void JsonWriter::endObject()
{
  put(u'}');
  comma_ = true;
}

void JsonWriter::beginArray()
{
  separate();
  put(u'[');
  comma_ = false;
}

void JsonWriter::endArray()
{
  put(u']');
  comma_ = true;
}

void JsonWriter::key(QLatin1StringView name)
{
  separate();
  put(u'"');
  put(name);
  put(QLatin1StringView("\":"));
  comma_ = false;
}

void JsonWriter::key(QStringView name)
{
  separate();
  writeString(name);
  put(u':');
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
  put(flag ? QLatin1StringView("true") : QLatin1StringView("false"));
}

void JsonWriter::value(qint64 number)
{
  separate();
  char digits[24];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
  put(QLatin1StringView(digits, written.ptr));
}

void JsonWriter::value(double number)
{
  separate();
  // JSON has no infinities and no NaN.
  put(std::isfinite(number) ? QString::number(number, 'g', QLocale::FloatingPointShortest) : QStringLiteral("null"));
}

void JsonWriter::null()
{
  separate();
  put(QLatin1StringView("null"));
}

void JsonWriter::raw(QStringView json)
{
  separate();
  put(json);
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

void JsonWriter::put(QChar unit)
{
  makeRoom(1);
  text_.append(unit);
}

void JsonWriter::put(QLatin1StringView text)
{
  makeRoom(text.size());
  text_.append(text);
}

void JsonWriter::put(QStringView text)
{
  makeRoom(text.size());
  text_.append(text);
}

// All growth passes here, so that the buffer never moves while its spare pages are being mapped.
void JsonWriter::grow(qsizetype units)
{
  stopPrefault();
  // Doubling, but by no more than a few megabytes at a time: the spare part is mapped, so what a
  // text leaves of it unused still takes memory.
  constexpr qsizetype kLargestStep = 4 << 20;
  text_.reserve(text_.size() + units + std::min(text_.capacity(), kLargestStep));
  // A large text would otherwise take a page fault for each page it fills; a helper maps them
  // ahead of it.
  constexpr std::uintptr_t kLarge = 1 << 20;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<std::uintptr_t>(text_.constData() + text_.size()) + page - 1) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(text_.constData() + text_.capacity()) & ~(page - 1);
  if (end > start && end - start >= kLarge)
  {
    // Mapping leaves the contents as they are; where the kernel cannot, or no thread can be had,
    // pages map as they fill.
    try
    {
      prefaulter_ = std::jthread(
          [start, end] { madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE); });
    }
    catch (const std::system_error&)
    {
    }
  }
}

void JsonWriter::stopPrefault()
{
  if (prefaulter_.joinable())
  {
    prefaulter_.join();
  }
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
  makeRoom(6 * text.size() + 2);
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
    if (unit >= 0x20 && unit != u'"' && unit != u'\\' && !QChar::isSurrogate(unit))
    {
      *out++ = unit;
      continue;
    }
    if (const auto letter = kEscapedUnits.find(unit); letter != std::u16string_view::npos)
    {
      shortEscape(kEscapeLetters[letter]);
    }
    else if (QChar::isHighSurrogate(unit) && in != end && QChar::isLowSurrogate(*in))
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
