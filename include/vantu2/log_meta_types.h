#pragma once

#include "vantu2/log_info.h"
#include "vantu2/log_query.h"

namespace vantu
{

// Registers the log records that travel in queued signals under their Qt type names
// ("vantu::LogTransition", "vantu::LogQuery::Ptr"). Safe to call more than once.
void RegisterLogMetaTypes();

}  // namespace vantu
