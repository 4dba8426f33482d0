/*
 * Merges the application and canvas handlers into one table and registers them on the server in a
 * fixed order, because the map itself sorts by name.
 */
#include "marionex_commands/register_marionex_commands.h"

#include <marionex/server.h>

#include "marionex_commands/application_commands.h"
#include "marionex_commands/canvas_commands.h"

namespace vantu2
{

namespace
{
// Registered in this order, which the server's log follows.
const char* const kCommandOrder[] = {
    "get_project_info",    "get_tree_names",   "get_node_models",          "get_tree_info",
    "get_tree_nodes",      "switch_mode",      "get_current_mode",         "open_file",
    "get_graph_structure", "get_node_details", "get_connection_endpoints", "get_selection",
    "get_undo_stack",      "perform_edit",     "set_port_layout",          "auto_arrange",
    "show_tree",
};
}  // namespace

void registerMarionexCommands(marionex::Server& server, MainWindow& window)
{
  CommandTable commands = applicationCommands(window);
  commands.merge(canvasCommands(window));
  for (const char* name : kCommandOrder)
  {
    // A listed name without a handler makes at() throw, and a handler absent from the list is not
    // registered here, so a new command needs both.
    server.registerCommand(name, commands.at(name));
  }
}

}  // namespace vantu2
