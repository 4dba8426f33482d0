#pragma once

#include <QString>

#include <string>

// Debian's backward-cpp prints traces to streams only; these extend it with the file that the
// program's fatal-signal handler saves every trace to.
namespace backward
{
void setFileOutput(const std::string& path);
void setFileHeader(const std::string& header);
}  // namespace backward

// "crash_log.txt" in the writable cache folder, where fatal signals leave their trace for the
// next run to upload.
QString CrashTracePath();

// Points the crash handler at "crash_log.txt" in the cache folder, headed by the program version.
// Call once, after the organisation and application names are set.
void ConfigureBackwardCPP();
