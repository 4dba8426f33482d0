#pragma once

namespace marionex
{

class CommandExecutor;

// "wait", "wait_idle", "wait_signal", "sleep" and "quit".
void registerWaitCommands(CommandExecutor& executor);

}  // namespace marionex
