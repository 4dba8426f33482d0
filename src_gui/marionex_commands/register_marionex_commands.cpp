#include "marionex_commands/register_marionex_commands.h"

#include "marionex_commands/application_commands.h"
#include "marionex_commands/canvas_commands.h"

namespace vantu2
{

void registerMarionexCommands(marionex::Server& server, MainWindow& window)
{
  registerApplicationCommands(server, window);
  registerCanvasCommands(server, window);
}

}  // namespace vantu2
