#include "gui_bench_main.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <vector>

#include "private_home.h"

namespace
{
std::vector<std::function<void()>>& releases()
{
  static std::vector<std::function<void()>> functions;
  return functions;
}
}  // namespace

void ReleaseAfterBenchmarks(std::function<void()> release)
{
  releases().push_back(std::move(release));
}

// Widget benchmarks run offscreen in a home of their own, so the user's settings and recent
// files stay out of them.
int main(int argc, char** argv)
{
  const PrivateHome home;
  QApplication app(argc, argv);
  QApplication::setOrganizationName("PellomarRobotics");
  QApplication::setApplicationName("Vantu2");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const auto& release : releases())
  {
    release();
  }
  benchmark::Shutdown();
  return 0;
}
