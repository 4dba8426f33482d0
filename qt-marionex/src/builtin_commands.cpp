/*
 * Fills an executor with the built-in commands by calling one registration function for each
 * group.
 */
#include "builtin_commands.h"

#include "commands/assert_command.h"
#include "commands/find_command.h"
#include "commands/input_commands.h"
#include "commands/introspection_commands.h"
#include "commands/property_commands.h"
#include "commands/screenshot_command.h"
#include "commands/wait_commands.h"
#include "commands/window_commands.h"

namespace marionex
{

// Called from the body of the executor's constructor, when its members are already built, so
// handlers may refer to them.
void registerBuiltinCommands(CommandExecutor& executor)
{
  registerIntrospectionCommands(executor);
  registerFindCommand(executor);
  registerPropertyCommands(executor);
  registerWindowCommands(executor);
  registerInputCommands(executor);
  registerScreenshotCommand(executor);
  registerAssertCommand(executor);
  registerWaitCommands(executor);
}

}  // namespace marionex
