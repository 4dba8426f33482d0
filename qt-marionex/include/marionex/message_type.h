#pragma once

#include <QString>

#include <optional>

namespace marionex
{

// Kind of a wire message, named by its "type" key.
enum class MessageType
{
  Command = 0,
  Response = 1,
  Event = 2,
  Subscribe = 3,
  Unsubscribe = 4,
  RecordStart = 5,
  RecordStop = 6,
};

QString messageTypeToString(MessageType type);
std::optional<MessageType> stringToMessageType(const QString& str);

}  // namespace marionex
