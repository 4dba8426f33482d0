/*
 * Creates the file named by FOREIGN_PLUGIN_MARK during static initialisation, before any plug-in
 * instance is requested.
 */
#include "foreign_plugin.h"

#include <QFile>

namespace
{
[[maybe_unused]] const bool g_loaded_mark = [] {
  QFile mark(qEnvironmentVariable("FOREIGN_PLUGIN_MARK"));
  return mark.open(QIODevice::WriteOnly);
}();
}  // namespace
