#pragma once

#include <QByteArray>

#include <vector>

#include <vantu2/log_query.h>

namespace vantu
{

// The ".btstats" text that other tools read: per query its definition and its results (counts,
// running time and every result transition in milliseconds), JSON with sorted keys and
// two-space indentation, or "null" without queries.
QByteArray StatisticsFileText(const std::vector<LogQuery::Ptr>& queries);

}  // namespace vantu
