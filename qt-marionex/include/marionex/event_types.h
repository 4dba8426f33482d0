#pragma once

// The kinds of event a client can subscribe to, as the wire names them.
namespace marionex::events
{

inline constexpr char WidgetCreated[] = "widget_created";
inline constexpr char WidgetDestroyed[] = "widget_destroyed";
inline constexpr char PropertyChanged[] = "property_changed";
inline constexpr char FocusChanged[] = "focus_changed";
inline constexpr char CommandExecuted[] = "command_executed";

}  // namespace marionex::events
