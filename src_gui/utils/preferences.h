#pragma once

#include <QString>

// The user-facing settings that the preferences dialog edits, read with their defaults and
// brought into range, and written back in one go.
struct Preferences
{
  static constexpr int kMinMonitorTimeout = 100;
  static constexpr int kMaxMonitorTimeout = 5000;

  // As stored: a name other than "dark", "darker", "light" stands for the custom theme.
  QString theme = "dark";
  // "ask", "always" or "never".
  QString autoloadIncludes = "ask";
  bool portsShow = true;
  bool multirowPorts = false;
  bool multirowAdaptive = false;
  bool prepostShow = true;
  bool allowTelemetry = true;
  bool indentXml = true;
  bool oldXml = false;
  bool omitEmpty = false;
  bool validatePorts = true;
  // Milliseconds, within the limits above.
  int monitorTimeout = 500;
  // Empty when no log writer was chosen.
  QString monitorLogger;
  // 3 or 4.
  int format = 4;

  // An unknown include choice reads as "ask", an unknown format as 4, and a time-out outside
  // the limits as the nearest limit.
  static Preferences Read();
  // Every key, absent ones included.
  void write() const;
};
