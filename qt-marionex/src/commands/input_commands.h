#pragma once

namespace marionex
{

class CommandExecutor;

// "click", "double_click", "right_click", "type", "key", "key_sequence", "drag", "scroll", "hover",
// "focus" and "set_value": act on widgets as a user would.
void registerInputCommands(CommandExecutor& executor);

}  // namespace marionex
