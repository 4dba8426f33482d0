#pragma once

class MainWindow;

namespace marionex
{
class Server;
}  // namespace marionex

namespace vantu2
{

// Files the program's own automation commands on the server; each handler keeps a reference to
// the window, which outlives the server.
void registerMarionexCommands(marionex::Server& server, MainWindow& window);

}  // namespace vantu2
