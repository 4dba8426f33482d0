#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <functional>
#include <span>
#include <thread>

namespace marionex
{

// Writes compact JSON text that in UTF-8 is byte for byte what QJsonDocument::toJson(Compact)
// writes for the same value, but straight into one buffer: a whole-UI tree is far too large to
// build as objects first. The text is kept in UTF-16, the form a WebSocket text message is sent
// from. Commas between members and elements are placed by the writer.
class JsonWriter
{
public:
  // A point to go back to, for a member that turns out to have nothing to say.
  struct Mark
  {
    qsizetype size = 0;
    bool comma = false;
  };

  // A member written in place by a callback, which answers whether it wrote a value; a member
  // that wrote none is taken back.
  struct LateMember
  {
    QLatin1StringView key;
    std::function<bool(JsonWriter&)> write;
  };

  JsonWriter() = default;
  // Keeps `room` units free in front of the text and as many behind it, so that a caller can
  // wrap the text, say in a reply's envelope, without copying it.
  explicit JsonWriter(qsizetype room);

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(QLatin1StringView name);
  void key(QStringView name);

  void value(const QJsonValue& json);
  void value(const QJsonObject& json);
  void value(const QJsonArray& json);
  void value(QStringView text);
  void value(bool flag);
  void value(qint64 number);
  void value(int number) { value(qint64{number}); }
  void value(double number);
  void null();
  // JSON text that stands where one value, or a run of array elements, would stand.
  void raw(QStringView json);

  // The members of `members` and the late ones merged in key order, as QJsonObject keeps them.
  // `late` must be sorted by key and share no key with `members`.
  void object(const QJsonObject& members, std::span<const LateMember> late);

  Mark mark() const { return {text_.size(), comma_}; }
  void rewind(Mark to);

  QStringView text() const { return QStringView(text_).sliced(room_); }
  QString take();

  static QString write(const QJsonValue& json);

private:
  void separate();
  void writeString(QStringView text);
  void put(QChar unit);
  void put(QLatin1StringView text);
  void put(QStringView text);
  // Room for `units` more: the buffer grows here only.
  void makeRoom(qsizetype units)
  {
    if (text_.size() + units > text_.capacity())
    {
      grow(units);
    }
  }
  void grow(qsizetype units);
  void stopPrefault();

  QString text_;
  qsizetype room_ = 0;
  bool comma_ = false;  // whether the next member or element needs a comma before it
  std::jthread prefaulter_;  // maps the pages of the spare part of a large buffer
};

}  // namespace marionex
