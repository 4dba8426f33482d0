#include <QApplication>

#include <benchmark/benchmark.h>

#include "private_home.h"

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
  benchmark::Shutdown();
  return 0;
}
