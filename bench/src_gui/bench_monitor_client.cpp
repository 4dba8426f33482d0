// The monitor client at its own pace: decoding one status reply of a 3,000-node tree, polling
// the fake executor for 10 s, and 10 s of retries with no executor at all.
#include "monitor/zmq_communication_manager.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "fake_executor.h"

namespace
{

constexpr std::uint16_t kNodes = 3000;
constexpr int kRunMs = 10000;

std::string statusesOfAllNodes()
{
  std::vector<std::pair<std::uint16_t, std::uint8_t>> records;
  for (std::uint16_t uid = 1; uid <= kNodes; ++uid)
  {
    records.emplace_back(uid, static_cast<std::uint8_t>(1 + uid % 3));
  }
  return StatusFrame(records);
}

// CPU time of the whole process, every thread included.
double cpuSeconds()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void runEventLoopFor(int milliseconds)
{
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

void BM_DecodeStatusReply(benchmark::State& state)
{
  const std::string frame = statusesOfAllNodes();
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(vantu::Monitor::DecodeStatusFrame(frame));
  }
}
BENCHMARK(BM_DecodeStatusReply)->Unit(benchmark::kMicrosecond);

// Per reply, the process's CPU time bounds the client's decode from above: it also holds the
// fake's encoding, both sockets and the delivery of the map.
void BM_StatusPolling(benchmark::State& state)
{
  FakeExecutor fake;
  fake.setTreeXml("<root/>");
  fake.setStatusFrame(statusesOfAllNodes());
  ZMQCommunicationManager client;
  std::size_t replies = 0;
  std::size_t statuses = 0;
  QObject::connect(&client, &ZMQCommunicationManager::statusReady, [&](const BT::NodeStatusMap& map) {
    ++replies;
    statuses += map.size();
  });
  for (auto _ : state)
  {
    client.connect("127.0.0.1", fake.port());
    const double cpu = cpuSeconds();
    runEventLoopFor(kRunMs);
    const double used = cpuSeconds() - cpu;
    client.disconnect();
    state.counters["replies"] = static_cast<double>(replies);
    state.counters["statuses_per_reply"] = replies ? static_cast<double>(statuses) / replies : 0;
    state.counters["cpu_ms_per_reply"] = replies ? used * 1e3 / replies : 0;
    state.counters["cpu_percent"] = used * 100.0 / (kRunMs / 1e3);
  }
}
BENCHMARK(BM_StatusPolling)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RetryingWithoutExecutor(benchmark::State& state)
{
  ZMQCommunicationManager client;
  std::size_t attempts = 0;
  QObject::connect(&client, &ZMQCommunicationManager::connectionStarted, [&] { ++attempts; });
  for (auto _ : state)
  {
    client.connect("127.0.0.1", FakeExecutor::unusedPort());
    const double cpu = cpuSeconds();
    runEventLoopFor(kRunMs);
    const double used = cpuSeconds() - cpu;
    client.disconnect();
    state.counters["attempts"] = static_cast<double>(attempts);
    state.counters["cpu_percent"] = used * 100.0 / (kRunMs / 1e3);
  }
}
BENCHMARK(BM_RetryingWithoutExecutor)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
