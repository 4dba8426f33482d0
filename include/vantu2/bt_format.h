#pragma once

#include "vantu2/basic_types.h"

namespace vantu
{
// The XML dialect every reader and writer of this deliverable follows; initially format 4.
// The core is linked statically with hidden symbols, so each deliverable has its own copy.
extern BT::BTFormat BTFormat;
}  // namespace vantu
