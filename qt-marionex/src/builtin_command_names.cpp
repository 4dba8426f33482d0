/*
 * Keeps the built-in command names in one shared set, built on the first call and handed out by
 * reference from then on.
 */
#include "builtin_command_names.h"

namespace marionex
{

const QSet<QString>& builtinCommandNames()
{
  // Kept by hand: registering a command on the executor does not add its name here, so a new
  // built-in command needs an entry as well. The executor looks through its own registry before
  // the custom table, so an application command under a registered built-in name would not be
  // reached.
  static const QSet<QString> names{
      QStringLiteral("get_tree"),       QStringLiteral("find"),
      QStringLiteral("describe"),       QStringLiteral("get_property"),
      QStringLiteral("list_properties"), QStringLiteral("get_actions"),
      QStringLiteral("get_form_fields"), QStringLiteral("list_windows"),
      QStringLiteral("accept_dialog"),  QStringLiteral("reject_dialog"),
      QStringLiteral("close_window"),   QStringLiteral("is_dialog_open"),
      QStringLiteral("click"),          QStringLiteral("double_click"),
      QStringLiteral("right_click"),    QStringLiteral("type"),
      QStringLiteral("key"),            QStringLiteral("key_sequence"),
      QStringLiteral("drag"),           QStringLiteral("scroll"),
      QStringLiteral("hover"),          QStringLiteral("focus"),
      QStringLiteral("set_property"),   QStringLiteral("invoke"),
      QStringLiteral("set_value"),      QStringLiteral("screenshot"),
      QStringLiteral("assert"),         QStringLiteral("exists"),
      QStringLiteral("is_visible"),     QStringLiteral("wait"),
      QStringLiteral("wait_idle"),      QStringLiteral("wait_signal"),
      QStringLiteral("sleep"),          QStringLiteral("quit"),
      QStringLiteral("call"),           QStringLiteral("list_objects"),
      QStringLiteral("list_custom_commands"),
  };
  return names;
}

}  // namespace marionex
