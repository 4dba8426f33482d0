#pragma once

namespace marionex
{

class CommandExecutor;

// Registers every group of built-in commands on the executor; each group lives in src/commands/.
void registerBuiltinCommands(CommandExecutor& executor);

}  // namespace marionex
