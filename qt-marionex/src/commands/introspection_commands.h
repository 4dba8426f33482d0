#pragma once

namespace marionex
{

class CommandExecutor;

// "get_tree", "describe", "list_properties", "get_actions" and "get_form_fields": read-only looks
// at the widget tree.
void registerIntrospectionCommands(CommandExecutor& executor);

}  // namespace marionex
