#include <marionex/json_writer.h>

#include <QCborValue>
#include <QLocale>

#include <cmath>

namespace marionex
{
namespace
{

char hexDigit(unsigned value)
{
  return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

bool isHighSurrogate(char16_t unit)
{
  return unit >= 0xd800 && unit < 0xdc00;
}

bool isLowSurrogate(char16_t unit)
{
  return unit >= 0xdc00 && unit < 0xe000;
}

}  // namespace

void JsonWriter::separate()
{
  if (comma_)
  {
    text_.append(',');
  }
  comma_ = true;
}

void JsonWriter::beginObject()
{
  separate();
  text_.append('{');
  comma_ = false;
}

void JsonWriter::endObject()
{
  text_.append('}');
  comma_ = true;
}

void JsonWriter::beginArray()
{
  separate();
  text_.append('[');
  comma_ = false;
}

void JsonWriter::endArray()
{
  text_.append(']');
  comma_ = true;
}

void JsonWriter::key(QLatin1StringView name)
{
  separate();
  text_.append('"').append(name.data(), name.size()).append("\":");
  comma_ = false;
}

void JsonWriter::key(QStringView name)
{
  separate();
  writeString(name);
  text_.append(':');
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
  text_.append(flag ? "true" : "false");
}

void JsonWriter::value(qint64 number)
{
  separate();
  text_.append(QByteArray::number(number));
}

void JsonWriter::value(double number)
{
  separate();
  // JSON has no infinities and no NaN.
  text_.append(std::isfinite(number) ? QByteArray::number(number, 'g', QLocale::FloatingPointShortest)
                                     : QByteArray("null"));
}

void JsonWriter::null()
{
  separate();
  text_.append("null");
}

void JsonWriter::raw(QByteArrayView json)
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

QByteArray JsonWriter::write(const QJsonValue& json)
{
  JsonWriter writer;
  writer.value(json);
  return writer.take();
}

// Escapes what JSON requires and writes the rest as UTF-8; a lone surrogate, which UTF-8 cannot
// carry, becomes an escape as in Qt's own writer.
void JsonWriter::writeString(QStringView text)
{
  const qsizetype start = text_.size();
  // At most six bytes per UTF-16 unit, and the quotes.
  text_.resize(start + 6 * text.size() + 2);
  char* out = text_.data() + start;
  *out++ = '"';
  const char16_t* in = text.utf16();
  const char16_t* const end = in + text.size();
  while (in != end)
  {
    const char16_t unit = *in++;
    if (unit < 0x80)
    {
      if (unit >= 0x20 && unit != '"' && unit != '\\')
      {
        *out++ = static_cast<char>(unit);
        continue;
      }
      *out++ = '\\';
      switch (unit)
      {
      case '"':
        *out++ = '"';
        break;
      case '\\':
        *out++ = '\\';
        break;
      case '\b':
        *out++ = 'b';
        break;
      case '\f':
        *out++ = 'f';
        break;
      case '\n':
        *out++ = 'n';
        break;
      case '\r':
        *out++ = 'r';
        break;
      case '\t':
        *out++ = 't';
        break;
      default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = hexDigit(unit >> 4);
        *out++ = hexDigit(unit & 0xf);
      }
    }
    else if (unit < 0x800)
    {
      *out++ = static_cast<char>(0xc0 | (unit >> 6));
      *out++ = static_cast<char>(0x80 | (unit & 0x3f));
    }
    else if (isHighSurrogate(unit) && in != end && isLowSurrogate(*in))
    {
      const char32_t point = 0x10000 + ((char32_t(unit) - 0xd800) << 10) + (char32_t(*in++) - 0xdc00);
      *out++ = static_cast<char>(0xf0 | (point >> 18));
      *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3f));
      *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3f));
      *out++ = static_cast<char>(0x80 | (point & 0x3f));
    }
    else if (isHighSurrogate(unit) || isLowSurrogate(unit))
    {
      *out++ = '\\';
      *out++ = 'u';
      for (int shift = 12; shift >= 0; shift -= 4)
      {
        *out++ = hexDigit((unit >> shift) & 0xf);
      }
    }
    else
    {
      *out++ = static_cast<char>(0xe0 | (unit >> 12));
      *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3f));
      *out++ = static_cast<char>(0x80 | (unit & 0x3f));
    }
  }
  *out++ = '"';
  text_.truncate(out - text_.data());
}

}  // namespace marionex
