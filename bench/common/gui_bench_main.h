#pragma once

#include <functional>

// Runs `release` once every benchmark has run, while the application object still exists: a
// widget kept from one run to the next must not outlive it.
void ReleaseAfterBenchmarks(std::function<void()> release);
