#pragma once

namespace marionex
{

class CommandExecutor;

// "screenshot": renders a widget into an encoded image, optionally with numbered boxes marking
// the widgets inside it.
void registerScreenshotCommand(CommandExecutor& executor);

}  // namespace marionex
