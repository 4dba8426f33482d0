#pragma once

namespace marionex
{

class CommandExecutor;

// "assert": compares a property of a widget with an expected value.
void registerAssertCommand(CommandExecutor& executor);

}  // namespace marionex
