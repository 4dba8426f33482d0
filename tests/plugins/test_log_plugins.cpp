/*
 * Loads the built log plug-ins as shared libraries and drives them through the LogParser and
 * LogWriter interfaces. The first test goes through RegisterPlugins and the registries; the others
 * load a plug-in directly, feed it files in a temporary directory and compare the tree and
 * transitions it hands out. Plug-in instances outlive a test, so what one test parses is still
 * there for the next. The tests also pin down how the parsers differ after a failure: one keeps
 * its last log, the others swap in an empty one.
 */
#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "btlog_bytes.h"
#include "fbl_builder.h"
#include "log_parser.h"
#include "log_writer.h"
#include "plugins_registry.h"
#include "sqlite_log_file.h"
#include "transition_printer.h"

using BT::NodeStatus;

namespace
{
// Shared by the tests that install capture; they clear it first, since it keeps the lines of
// earlier tests.
QStringList g_messages;

// Qt takes a plain function pointer as message handler, so the lines have to go to a global rather
// than to a captured variable.
void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
  g_messages << message;
}

// The loader keeps every instance for the life of the process, as the program's does.
template <typename T>
T* Load(const char* file)
{
  // Destroying the loader does not unload the library. Loading the same file again therefore gives
  // the same root object, with whatever state earlier calls left in it.
  QPluginLoader loader(file);
  QObject* root = loader.instance();
  // ASSERT_NE cannot be used in a function that returns a value, so a failed load is reported here
  // and the callers check the result for null themselves.
  EXPECT_NE(root, nullptr) << loader.errorString().toStdString();
  return qobject_cast<T*>(root);
}

LogParser* Tessaly()
{
  return Load<LogParser>(TESSALY_PLUGIN);
}

LogParser* Ombrell()
{
  return Load<LogParser>(OMBRELL_PLUGIN);
}

LogParser* Quarrow()
{
  return Load<LogParser>(QUARROW_PLUGIN);
}

LogWriter* Lindove()
{
  return Load<LogWriter>(LINDOVE_PLUGIN);
}

// Covers the way from a folder of libraries to registry entries. The handler is swapped in around
// RegisterPlugins alone, so that g_messages holds its report and later output goes the usual way.
TEST(LogPlugins, RegisterPluginsFilesTheFourFromTheProgramFolder)
{
  g_messages.clear();
  const QtMessageHandler previous = qInstallMessageHandler(capture);
  RegisterPlugins(QDir(PROGRAM_DIR));
  qInstallMessageHandler(previous);

  const auto& parsers = PluginRegistry<LogParser>::instance();
  const auto& writers = PluginRegistry<LogWriter>::instance();
  struct Parser
  {
    const char* name;
    QStringList suffixes;
    bool version3;
  };
  for (const Parser& p : {Parser{"Tessaly", {"btlog"}, false}, Parser{"Ombrell", {"fbl"}, true},
                          Parser{"Quarrow", {"sqll", "db3"}, false}})
  {
    const std::shared_ptr<LogParser> parser = parsers.get(p.name);
    ASSERT_NE(parser, nullptr) << p.name;
    EXPECT_EQ(parser->name(), p.name);
    EXPECT_EQ(parser->acceptingFileSuffix(), p.suffixes) << p.name;
    EXPECT_EQ(parser->isVersion3(), p.version3) << p.name;
    // A parser must be filed under the parsers and leave no entry of the same name among the
    // writers.
    EXPECT_EQ(writers.get(p.name), nullptr) << p.name;
  }
  // The writer is filed under "FileLogger2", which differs from its library name liblindove.so.
  const std::shared_ptr<LogWriter> writer = writers.get("FileLogger2");
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->suggestedFileSuffix(), "btlog");
  EXPECT_FALSE(writer->isVersion3());
  EXPECT_EQ(QSettings().value("Settings::monitor_current_logger").toString(), "FileLogger2");

  // Looks for the lines one by one, so neither the load order nor additional messages matter.
  for (const char* line : {"loaded Writer plugin: liblindove.so", "loaded Parser plugin: libombrell.so",
                           "loaded Parser plugin: libquarrow.so", "loaded Parser plugin: libtessaly.so"})
  {
    EXPECT_TRUE(g_messages.contains(line)) << line << " not in:\n" << g_messages.join('\n').toStdString();
  }
}

// Relies on running before the tests that parse when they share a process, because the plug-in
// instances are shared and would still hold a log.
TEST(LogPlugins, ParsersHoldNoLogUntilTheyReadOne)
{
  for (LogParser* parser : {Tessaly(), Ombrell(), Quarrow()})
  {
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->getLogInfo(), nullptr) << parser->name().toStdString();
    EXPECT_TRUE(parser->getTreeXML().isEmpty()) << parser->name().toStdString();
  }
}

// The writer is given times relative to the first timestamp and the parser returns absolute ones:
// 5000000 + 10 gives 5000010. The umlaut and the sharp s take two bytes each in UTF-8, so a length
// counted in characters instead of bytes would cut the tree short.
TEST(LogPlugins, LindoveLogsReadBackThroughTessalyWithANonAsciiTreeName)
{
  LogWriter* writer = Lindove();
  LogParser* parser = Tessaly();
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(parser, nullptr);
  QTemporaryDir dir;
  const QString path = dir.filePath("run.btlog");
  const QString tree = QString::fromUtf8(R"(<root><BehaviorTree ID="Größe"><A _uid="12"/></BehaviorTree></root>)");
  ASSERT_TRUE(writer->startLogging(path, tree, "5000000"));
  writer->appendTransition(Microseconds{10}, NodeStatus::RUNNING, 12);
  writer->appendTransition(Microseconds{25}, NodeStatus::SUCCESS, 12);
  ASSERT_TRUE(writer->stopLogging());

  ASSERT_TRUE(parser->parse(path));
  EXPECT_EQ(QString::fromUtf8(parser->getTreeXML()), tree);
  const std::shared_ptr<vantu::LogInfo> log = parser->getLogInfo();
  // Two transitions of node 12 give one uid.
  EXPECT_EQ(*log->node_uids, std::vector<uint16_t>{12});
  EXPECT_EQ(log->transitions, (std::vector<vantu::LogTransition>{{Microseconds{5000010}, 12, NodeStatus::RUNNING},
                                                                 {Microseconds{5000025}, 12, NodeStatus::SUCCESS}}));

  // A failed parse leaves the last log in place.
  ASSERT_FALSE(parser->parse(dir.filePath("missing.btlog")));
  // Compares pointers: the very same log object must still be in place, not an equal copy.
  EXPECT_EQ(parser->getLogInfo(), log);
  // This file can be opened but ends before any tree or record, so it fails later in parse than
  // the missing one.
  ASSERT_TRUE(test_logs::WriteFile(dir.filePath("broken.btlog"), QByteArray("BRNCR4-FileLogger2\x02")));
  ASSERT_FALSE(parser->parse(dir.filePath("broken.btlog")));
  EXPECT_EQ(parser->getLogInfo(), log);
  EXPECT_EQ(QString::fromUtf8(parser->getTreeXML()), tree);
}

TEST(LogPlugins, LindoveFlushesRecordsWithinASecondWhileTheLogStaysOpen)
{
  LogWriter* writer = Lindove();
  ASSERT_NE(writer, nullptr);
  QTemporaryDir dir;
  const QString path = dir.filePath("run.btlog");
  ASSERT_TRUE(writer->startLogging(path, "<root/>", "0"));
  // Taken right after startLogging, so the check below also needs the header to be on disk by
  // then.
  const qint64 header = QFile(path).size();
  writer->appendTransition(Microseconds{1}, NodeStatus::RUNNING, 1);
  writer->appendTransition(Microseconds{2}, NodeStatus::SUCCESS, 1);
  // Two records of 9 bytes make the 18. The check comes before stopLogging, so closing the log
  // cannot be what wrote them. The wait processes events while it polls and allows three seconds,
  // to give slow machines some slack.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile(path).size() == header + 18; }, 3000));
  EXPECT_TRUE(writer->stopLogging());
}

// Two kinds of failure are told apart: a file that cannot be opened keeps the last results, while
// one that opens but is corrupted replaces them with empty ones.
TEST(LogPlugins, OmbrellEmptiesItsResultsWhenAnOpenedFileFails)
{
  LogParser* parser = Ombrell();
  ASSERT_NE(parser, nullptr);
  QTemporaryDir dir;
  const QString good = dir.filePath("run.fbl");
  const test_logs::FblTree tree{1, {{1, {}, 2, "only", "Act", {}}}, {{"Act", 1, {}}}};
  ASSERT_TRUE(test_logs::WriteFile(good, test_logs::FblLog(tree, test_logs::FblRecord(1, 0, 1, 0, 2))));
  ASSERT_TRUE(parser->parse(good));
  const std::shared_ptr<vantu::LogInfo> log = parser->getLogInfo();
  EXPECT_EQ(log->transitions, (std::vector<vantu::LogTransition>{{Microseconds{1'000'000}, 1, NodeStatus::SUCCESS}}));
  EXPECT_TRUE(parser->getTreeXML().contains(R"(<Act _uid="1" name="only"/>)"));

  const auto missing = parser->parse(dir.filePath("missing.fbl"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Can't open file");
  EXPECT_EQ(parser->getLogInfo(), log) << "a file that cannot be opened changes nothing";

  // An empty file cannot be mapped: it is read, and found corrupted.
  ASSERT_TRUE(test_logs::WriteFile(dir.filePath("broken.fbl"), QByteArray()));
  const auto broken = parser->parse(dir.filePath("broken.fbl"));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "Log file is corrupted");
  EXPECT_TRUE(parser->getTreeXML().isEmpty());
  ASSERT_NE(parser->getLogInfo(), nullptr);
  // The emptied result is a new object, so a caller still holding the earlier log does not see it
  // change.
  EXPECT_NE(parser->getLogInfo(), log);
  EXPECT_TRUE(parser->getLogInfo()->transitions.empty());
  // The uid list is empty but present, so it can be read without a null check.
  ASSERT_NE(parser->getLogInfo()->node_uids, nullptr);
  EXPECT_TRUE(parser->getLogInfo()->node_uids->empty());
}

// With two sessions in the file a choice is due; without a user interface the first is taken and
// the question is logged instead. Both sessions have the same date, so it is the tree that shows
// which one was read.
TEST(LogPlugins, QuarrowTakesTheFirstSessionHeadlessAndSaysSo)
{
  LogParser* parser = Quarrow();
  ASSERT_NE(parser, nullptr);
  QTemporaryDir dir;
  const QString path = dir.filePath("run.db3");
  {
    // The scope ends the writing object before the parser opens the same file.
    test_logs::SqliteLogFile file(path);
    file.addSession(1, "2024-01-02T03:04:05", "<first/>");
    file.addSession(2, "2024-01-02T03:04:05", "<second/>");
    file.addTransitions(1, {{4, 1, 10}});
  }
  g_messages.clear();
  const QtMessageHandler previous = qInstallMessageHandler(capture);
  const auto parsed = parser->parse(path);
  qInstallMessageHandler(previous);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parser->getTreeXML(), "<first/>");
  EXPECT_EQ(parser->getLogInfo()->transitions, (std::vector<vantu::LogTransition>{{Microseconds{10}, 4, NodeStatus::RUNNING}}));
  // Compares the whole list, so a second message during parse would fail the test.
  EXPECT_EQ(g_messages, QStringList{R"([headless] "Choose session" : "Tue Jan 2 03:04:05 2024")"});

  const std::shared_ptr<vantu::LogInfo> log = parser->getLogInfo();
  ASSERT_FALSE(parser->parse(dir.filePath("missing.db3")));
  ASSERT_NE(parser->getLogInfo(), nullptr);
  EXPECT_NE(parser->getLogInfo(), log);
  EXPECT_TRUE(parser->getLogInfo()->transitions.empty()) << "a failed parse leaves an empty log";
  EXPECT_EQ(log->transitions.size(), 1u) << "the log handed out before keeps its data";
}
}  // namespace
