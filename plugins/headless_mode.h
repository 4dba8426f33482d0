#pragma once

#include <QGuiApplication>
#include <QLatin1String>

// Set on the application object by MakeUnattended, where the plug-ins see it too.
inline constexpr const char* kUnattendedProperty = "vantu2_unattended";

// True when nobody can answer a window: the offscreen platform, an integration-test run
// (VANTU2_INTEGRATION_TESTS set, even to an empty value) or a run made unattended. Checked afresh
// at every call. Shared by the program and the plug-ins that ask the user, so that both decide
// headless alike.
inline bool IsHeadlessMode()
{
  const QCoreApplication* app = QCoreApplication::instance();
  return QGuiApplication::platformName() == QLatin1String("offscreen") ||
         qEnvironmentVariableIsSet("VANTU2_INTEGRATION_TESTS") ||
         (app != nullptr && app->property(kUnattendedProperty).toBool());
}

// Makes the rest of the run headless on any platform: a run that only takes a screenshot must end
// whatever the files it opens would ask.
inline void MakeUnattended()
{
  QCoreApplication::instance()->setProperty(kUnattendedProperty, true);
}
