#pragma once

namespace marionex
{

class CommandExecutor;

// "find": lists the widgets a selector matches.
void registerFindCommand(CommandExecutor& executor);

}  // namespace marionex
