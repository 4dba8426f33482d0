#pragma once

#include <chrono>

class QWidget;

namespace vantu
{
// What the main window starts on its own: the update check at every start and, while
// "Settings::allow_telemetry" (default true) allows it, the country look-up and, `reportDelay`
// later, the usage and crash reports. All of it lives as children of `window`, so a window
// closed before the delay sends no report. Nothing goes out for an exchange with no address.
void StartOnlineExchanges(QWidget* window, std::chrono::milliseconds reportDelay);
}  // namespace vantu
