#pragma once

#include <memory>

#include <QByteArray>

#include "vantu2/expected.h"
#include "vantu2/log_info.h"

namespace vantu
{
// What a parser reads from a log file: the tree XML and the log data.
struct ParsedLog
{
  QByteArray tree_xml;
  std::shared_ptr<LogInfo> log_info;
};

// Hands a successful read over to a parser's results; a failure leaves them as they are.
inline Valid Deliver(Expected<ParsedLog> log, QByteArray& tree_xml, std::shared_ptr<LogInfo>& log_info)
{
  if (!log)
  {
    return std::unexpected(std::move(log.error()));
  }
  tree_xml = std::move(log->tree_xml);
  log_info = std::move(log->log_info);
  return {};
}
}  // namespace vantu
