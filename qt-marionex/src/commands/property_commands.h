#pragma once

namespace marionex
{

class CommandExecutor;

// "get_property", "set_property", "invoke", "call", "list_objects" and "list_custom_commands".
void registerPropertyCommands(CommandExecutor& executor);

}  // namespace marionex
