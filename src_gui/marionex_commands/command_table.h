#pragma once

#include <QString>

#include <map>

#include <marionex/command_handler.h>

namespace vantu2
{
// Handlers of the program's commands by name; the registration decides their order.
using CommandTable = std::map<QString, marionex::CommandHandler>;
}  // namespace vantu2
