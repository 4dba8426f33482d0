/*
 * Translates message types to their wire words and back by a linear search of one shared table, so
 * a new type needs just one new row to work both ways.
 */
#include <marionex/message_type.h>

#include <array>
#include <utility>

namespace marionex
{

namespace
{

constexpr std::array<std::pair<MessageType, const char*>, 7> kWireWords{{
    {MessageType::Command, "command"},
    {MessageType::Response, "response"},
    {MessageType::Event, "event"},
    {MessageType::Subscribe, "subscribe"},
    {MessageType::Unsubscribe, "unsubscribe"},
    {MessageType::RecordStart, "record_start"},
    {MessageType::RecordStop, "record_stop"},
}};

}  // namespace

QString messageTypeToString(MessageType type)
{
  for (const auto& [value, word] : kWireWords)
  {
    if (value == type)
    {
      return QString::fromLatin1(word);
    }
  }
  // This word is not in the table, so it does not convert back: stringToMessageType gives nullopt
  // for it.
  return QStringLiteral("unknown");
}

std::optional<MessageType> stringToMessageType(const QString& str)
{
  for (const auto& [value, word] : kWireWords)
  {
    // The match is exact and case-sensitive: "Command" finds nothing.
    if (str == QLatin1String(word))
    {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace marionex
