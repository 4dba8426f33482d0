/*
 * Carries a plain settings struct to and from QSettings. Read starts from the struct's own
 * defaults, takes over the stored values and brings the restricted ones into range; write stores
 * the fields as they stand. Both use the same keys and the default QSettings store, so the
 * application's names must be set before either is called.
 */
#include "utils/preferences.h"

#include <QSettings>

#include <algorithm>

namespace
{
// These keys name values already stored for users: after a change to one, the old value is no
// longer found and the default returns.
constexpr const char* kTheme = "Settings::node_editor_theme";
constexpr const char* kAutoload = "Settings::autoload_includes";
constexpr const char* kPortsShow = "Settings::ports_show";
constexpr const char* kMultirowPorts = "Settings::multirow_ports";
constexpr const char* kMultirowAdaptive = "Settings::multirow_adaptive";
constexpr const char* kPrepostShow = "Settings::prepost_show";
constexpr const char* kTelemetry = "Settings::allow_telemetry";
constexpr const char* kIndentXml = "Settings::indent_XML";
constexpr const char* kOldXml = "Settings::old_XML";
constexpr const char* kOmitEmpty = "Settings::omit_empty";
constexpr const char* kValidatePorts = "Settings::validate_ports";
constexpr const char* kTimeout = "Settings::monitor_timeout";
constexpr const char* kLogger = "Settings::monitor_current_logger";
constexpr const char* kFormat = "Vantu::format";
}  // namespace

Preferences Preferences::Read()
{
  const QSettings settings;
  // Each default set here also serves as the fallback for an absent key below.
  Preferences read;
  read.theme = settings.value(kTheme, read.theme).toString();
  const QString autoload = settings.value(kAutoload, read.autoloadIncludes).toString();
  // Any other text, "ask" included, leaves the default "ask" in place.
  if (autoload == "always" || autoload == "never")
  {
    read.autoloadIncludes = autoload;
  }
  read.portsShow = settings.value(kPortsShow, read.portsShow).toBool();
  read.multirowPorts = settings.value(kMultirowPorts, read.multirowPorts).toBool();
  read.multirowAdaptive = settings.value(kMultirowAdaptive, read.multirowAdaptive).toBool();
  read.prepostShow = settings.value(kPrepostShow, read.prepostShow).toBool();
  read.allowTelemetry = settings.value(kTelemetry, read.allowTelemetry).toBool();
  read.indentXml = settings.value(kIndentXml, read.indentXml).toBool();
  read.oldXml = settings.value(kOldXml, read.oldXml).toBool();
  read.omitEmpty = settings.value(kOmitEmpty, read.omitEmpty).toBool();
  read.validatePorts = settings.value(kValidatePorts, read.validatePorts).toBool();
  // Text that is no number converts to 0 and so becomes 100, not the default 500; a stored 9000
  // becomes 5000.
  read.monitorTimeout =
      std::clamp(settings.value(kTimeout, read.monitorTimeout).toInt(), kMinMonitorTimeout, kMaxMonitorTimeout);
  read.monitorLogger = settings.value(kLogger).toString();
  read.format = settings.value(kFormat, read.format).toInt() == 3 ? 3 : 4;
  return read;
}

// Nothing is checked here: a time-out of 50 is stored as 50 and only the next Read raises it to
// 100.
void Preferences::write() const
{
  QSettings settings;
  settings.setValue(kTheme, theme);
  settings.setValue(kAutoload, autoloadIncludes);
  settings.setValue(kPortsShow, portsShow);
  settings.setValue(kMultirowPorts, multirowPorts);
  settings.setValue(kMultirowAdaptive, multirowAdaptive);
  settings.setValue(kPrepostShow, prepostShow);
  settings.setValue(kTelemetry, allowTelemetry);
  settings.setValue(kIndentXml, indentXml);
  settings.setValue(kOldXml, oldXml);
  settings.setValue(kOmitEmpty, omitEmpty);
  settings.setValue(kValidatePorts, validatePorts);
  settings.setValue(kTimeout, monitorTimeout);
  settings.setValue(kLogger, monitorLogger);
  settings.setValue(kFormat, format);
}
