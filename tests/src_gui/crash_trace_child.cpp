// A tiny program with the crash handler installed: the test crashes it and reads its trace.
#include "crash_trace.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
[[gnu::noinline]] void deliberateCrash()
{
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}
}  // namespace

int main(int argc, char** argv)
{
  const auto asked = [argc, argv](const char* how) { return argc > 1 && std::strcmp(argv[1], how) == 0; };
  QCoreApplication app(argc, argv);
  if (asked("early"))
  {
    deliberateCrash();
  }
  QCoreApplication::setOrganizationName("PellomarRobotics");
  QCoreApplication::setApplicationName("Vantu2");
  ConfigureBackwardCPP();

  if (asked("crash"))
  {
    deliberateCrash();
  }
  std::puts("ready");
  std::fflush(stdout);
  for (;;)
  {
    pause();
  }
}
