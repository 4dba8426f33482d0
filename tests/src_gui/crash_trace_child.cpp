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
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName("PellomarRobotics");
  QCoreApplication::setApplicationName("Vantu2");
  ConfigureBackwardCPP();

  if (argc > 1 && std::strcmp(argv[1], "crash") == 0)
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
