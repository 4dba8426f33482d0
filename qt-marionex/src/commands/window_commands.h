#pragma once

namespace marionex
{

class CommandExecutor;

// "list_windows", "accept_dialog", "reject_dialog", "close_window", "is_dialog_open", "exists"
// and "is_visible".
void registerWindowCommands(CommandExecutor& executor);

}  // namespace marionex
