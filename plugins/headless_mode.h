#pragma once

#include <QGuiApplication>
#include <QLatin1String>

// True when nobody can answer a window: the offscreen platform or an integration-test run
// (VANTU2_INTEGRATION_TESTS set, even to an empty value). Checked afresh at every call. Shared by
// the program and the plug-ins that ask the user, so that both decide headless alike.
inline bool IsHeadlessMode()
{
  return QGuiApplication::platformName() == QLatin1String("offscreen") ||
         qEnvironmentVariableIsSet("VANTU2_INTEGRATION_TESTS");
}
