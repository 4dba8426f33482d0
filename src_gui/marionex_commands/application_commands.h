#pragma once

class MainWindow;

namespace marionex
{
class Server;
}  // namespace marionex

namespace vantu2
{

// The commands on the project, its trees, the modes, files and the port layout. Each handler
// keeps only a reference to the window.
void registerApplicationCommands(marionex::Server& server, MainWindow& window);

}  // namespace vantu2
