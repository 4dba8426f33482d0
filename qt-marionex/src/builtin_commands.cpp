#include "builtin_commands.h"

#include "commands/find_command.h"

namespace marionex
{

void registerBuiltinCommands(CommandExecutor& executor)
{
  registerFindCommand(executor);
}

}  // namespace marionex
