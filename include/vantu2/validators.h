#pragma once

#include <string>

#include "vantu2/expected.h"

namespace vantu
{
// Each returns success or a short message meant for the user.
Valid CheckModelName(const std::string& name);
Valid CheckPortName(const std::string& name);
Valid CheckPortValue(const std::string& value);
}  // namespace vantu
