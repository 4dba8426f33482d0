#pragma once

#include "marionex_commands/command_table.h"

class MainWindow;

namespace vantu2
{

// The commands on the project, its trees, the modes, files and the port layout. Each handler
// keeps only a reference to the window.
CommandTable applicationCommands(MainWindow& window);

}  // namespace vantu2
