#pragma once

namespace vantu
{
// Shown in the window, written into crash traces and sent with reports.
inline constexpr char kAppVersion[] = "1.9.0";
}  // namespace vantu
