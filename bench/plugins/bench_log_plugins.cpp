#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "fbl_builder.h"
#include "file_logger2_reader.h"
#include "file_logger2_writer.h"
#include "flatbuffer_log_reader.h"
#include "sqlite_log_file.h"
#include "sqlite_log_reader.h"

// Each log parser against the plainest way to get at the same data: reading the file's bytes
// into memory once (FileLogger2, flat buffer), or the same SELECT through a forward-only query
// that keeps nothing (SQLite, whose parse also shows its goal against that floor). Each reports the growth of the resident set at its peak beside
// the size of what it delivers (transitions, uids and tree XML).
namespace
{
constexpr int kBtlogTransitions = 10'000'000;
constexpr int kFblRecords = 1'000'000;
constexpr int kSqliteRows = 1'000'000;
constexpr int kNodes = 500;
constexpr char kTransitionsQuery[] = "SELECT * FROM Transitions WHERE session_id = :session_id ORDER BY timestamp, rowid";

QTemporaryDir& Folder()
{
  static QTemporaryDir folder;
  return folder;
}

QByteArray TreeXml()
{
  QByteArray xml = R"(<root BRNCR_format="4"><BehaviorTree ID="Main"><Sequence _uid="0">)";
  for (int uid = 1; uid < kNodes; ++uid)
  {
    xml += "<Act _uid=\"" + QByteArray::number(uid) + "\"/>";
  }
  return xml + "</Sequence></BehaviorTree></root>";
}

// Times grow by 1 to 20 microseconds; statuses cycle through running, success and idle.
template <typename Record>
void ForEachSampleTransition(int count, Record&& record)
{
  int64_t time = 0;
  for (int64_t i = 0; i < count; ++i)
  {
    time += 1 + (i * 7919) % 20;
    record(time, static_cast<uint16_t>((i * 31) % kNodes), static_cast<uint8_t>(i % 3));
  }
}

const QString& BtlogPath()
{
  static const QString path = [] {
    const QString file = Folder().filePath("bench.btlog");
    vantu::FileLogger2Writer writer;
    writer.start(file, QString::fromUtf8(TreeXml()), "1700000000000000");
    ForEachSampleTransition(kBtlogTransitions, [&](int64_t time, uint16_t uid, uint8_t status) {
      writer.append(Microseconds{time}, static_cast<BT::NodeStatus>(status), uid);
    });
    writer.stop();
    return file;
  }();
  return path;
}

const QString& FblPath()
{
  static const QString path = [] {
    test_logs::FblTree tree{0, {{0, {}, 0, "root", "Sequence", {}}}, {{"Sequence", 3, {}}, {"Act", 1, {}}}};
    for (uint16_t uid = 1; uid < kNodes; ++uid)
    {
      tree.nodes[0].children_uid.push_back(uid);
      tree.nodes.push_back({uid, {}, 0, "act" + std::to_string(uid), "Act", {}});
    }
    QByteArray records;
    records.reserve(kFblRecords * 12);
    ForEachSampleTransition(kFblRecords, [&](int64_t time, uint16_t uid, uint8_t status) {
      records += test_logs::FblRecord(static_cast<uint32_t>(time / 1'000'000), static_cast<uint32_t>(time % 1'000'000),
                                      uid, 0, status);
    });
    const QString file = Folder().filePath("bench.fbl");
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(test_logs::FblLog(tree, records));
    return file;
  }();
  return path;
}

const QString& SqlitePath()
{
  static const QString path = [] {
    const QString file = Folder().filePath("bench.db3");
    test_logs::SqliteLogFile db(file);
    db.addSession(1, "2024-01-01T00:00:00", TreeXml());
    std::vector<test_logs::SqliteTransition> rows;
    rows.reserve(kSqliteRows);
    ForEachSampleTransition(kSqliteRows, [&](int64_t time, uint16_t uid, uint8_t status) {
      rows.push_back({uid, status, time});
    });
    db.addTransitions(1, rows);
    return file;
  }();
  return path;
}

int64_t StatusKilobytes(const std::string& field)
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
  {
    if (line.starts_with(field))
    {
      return std::stoll(line.substr(field.size()));
    }
  }
  return 0;
}

// Runs `body` once per iteration and reports the peak growth of the resident set over all of them.
void RunMeasured(benchmark::State& state, const std::function<int64_t()>& body)
{
  std::ofstream("/proc/self/clear_refs") << "5";
  const int64_t before = StatusKilobytes("VmRSS:");
  int64_t delivered = 0;
  for (auto _ : state)
  {
    delivered = body();
  }
  state.counters["peak_MB"] = static_cast<double>(StatusKilobytes("VmHWM:") - before) / 1024.0;
  state.counters["delivered_MB"] = static_cast<double>(delivered) / (1024.0 * 1024.0);
}

// The bytes of what a parser delivered, after checking that it read all `transitions`.
int64_t DeliveredBytes(benchmark::State& state, const vantu::Expected<vantu::ParsedLog>& log, size_t transitions)
{
  if (!log || log->log_info->transitions.size() != transitions)
  {
    state.SkipWithError("the log did not read back");
    return 0;
  }
  const vantu::LogInfo& info = *log->log_info;
  return static_cast<int64_t>(info.transitions.size() * sizeof(vantu::LogTransition) +
                              info.node_uids->size() * sizeof(uint16_t)) +
         log->tree_xml.size();
}

int64_t ReadAllBytes(const QString& path)
{
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  const QByteArray bytes = file.readAll();
  benchmark::DoNotOptimize(bytes.constData());
  return bytes.size();
}

void BM_BtlogReadBytesOnce(benchmark::State& state)
{
  const QString& path = BtlogPath();
  RunMeasured(state, [&] { return ReadAllBytes(path); });
}

void BM_BtlogTessaly(benchmark::State& state)
{
  const QString& path = BtlogPath();
  RunMeasured(state, [&] {
    const auto log = vantu::ReadFileLogger2(path);
    return DeliveredBytes(state, log, kBtlogTransitions);
  });
}

void BM_FblReadBytesOnce(benchmark::State& state)
{
  const QString& path = FblPath();
  RunMeasured(state, [&] { return ReadAllBytes(path); });
}

void BM_FblOmbrell(benchmark::State& state)
{
  const QString& path = FblPath();
  RunMeasured(state, [&] {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const auto log = vantu::ReadFlatBufferLog(file);
    return DeliveredBytes(state, log, kFblRecords);
  });
}

// The same SELECT through a forward-only query that steps over every row and keeps nothing, in
// milliseconds.
double ForwardOnlySelectMs(const QString& path)
{
  double ms = 0;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_baseline");
    db.setDatabaseName(path);
    db.setConnectOptions("QSQLITE_OPEN_READONLY");
    db.open();
    const auto started = std::chrono::steady_clock::now();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(kTransitionsQuery);
    query.bindValue(":session_id", 1);
    query.exec();
    int64_t rows = 0;
    while (query.next())
    {
      ++rows;
    }
    benchmark::DoNotOptimize(rows);
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    db.close();
  }
  QSqlDatabase::removeDatabase("bench_baseline");
  return ms;
}

void BM_SqliteForwardOnlySelect(benchmark::State& state)
{
  const QString& path = SqlitePath();
  RunMeasured(state, [&] {
    benchmark::DoNotOptimize(ForwardOnlySelectMs(path));
    return int64_t{0};
  });
}

// Goal: the parse within 1.3 times the forward-only SELECT, timed just before it.
void BM_SqliteQuarrow(benchmark::State& state)
{
  const QString& path = SqlitePath();
  const double floorMs = ForwardOnlySelectMs(path);
  vantu::SqliteLogReader reader("bench_quarrow");
  RunMeasured(state, [&] {
    const auto log = reader.read(path, [](const QStringList&) { return qsizetype{0}; });
    return DeliveredBytes(state, log, kSqliteRows);
  });
  state.counters["select_floor_ms"] = floorMs;
  state.counters["goal_ms"] = 1.3 * floorMs;
}
}  // namespace

BENCHMARK(BM_BtlogReadBytesOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BtlogTessaly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FblReadBytesOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FblOmbrell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteForwardOnlySelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteQuarrow)->Unit(benchmark::kMillisecond);

// The SQL drivers are plug-ins that Qt finds through the application object. Large blocks always
// come from the system and go back to it, so that the resident set shows each run's own peak
// rather than what an earlier run left in the heap.
int main(int argc, char** argv)
{
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
