// Recording into a log file and the live log, against a fake executor, with the program's
// plug-ins and a writer of the test's own.
#include <QDir>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <vector>

#include "log_parser.h"
#include "message_capture.h"
#include "log_writer.h"
#include "mainwindow.h"
#include "monitor/log_popup.h"
#include "monitor/widgets/widget_monitor_dialogs.h"
#include "monitor_mode_fixture.h"
#include "plugins_registry.h"
#include "replay/log_replay_mode.h"
#include "utils/headless_file_answers.h"
#include "utils/transitions_model.h"

namespace monitor_test
{
namespace
{
using BT::NodeStatus;

// Keeps what it is given; sorts after "FileLogger2".
class MemoryWriter : public LogWriter
{
public:
  vantu::Valid startLogging(QString path, QString treeXml, QString firstTimestamp) override
  {
    if (!startError.empty())
    {
      return std::unexpected(startError);
    }
    starts << path + "|" + firstTimestamp;
    xml = treeXml;
    open = true;
    return {};
  }
  vantu::Valid stopLogging() override
  {
    ++stops;
    open = false;
    if (!stopError.empty())
    {
      return std::unexpected(stopError);
    }
    return {};
  }
  QString suggestedFileSuffix() const override { return "mem"; }
  QString name() const override { return "MemoryLog"; }
  void appendTransition(Microseconds timestamp, BT::NodeStatus status, uint16_t node_uid) override
  {
    transitions.push_back({timestamp, node_uid, status});
  }

  std::string startError;
  std::string stopError;
  QStringList starts;
  QString xml;
  bool open = false;
  int stops = 0;
  std::vector<vantu::LogTransition> transitions;
};

MemoryWriter& Memory()
{
  static const auto writer = std::make_shared<MemoryWriter>();
  return *writer;
}

class MonitorRecordingTest : public MonitorModeTest
{
protected:
  static void SetUpTestSuite()
  {
    RegisterPlugins(QDir(PROGRAM_DIR));
    static const std::shared_ptr<MemoryWriter> memory(&Memory(), [](MemoryWriter*) {});
    PluginRegistry<LogWriter>::instance().registerPlugin("MemoryLog", memory);
  }

  void SetUp() override
  {
    Memory() = MemoryWriter();
    fake.setReferenceTime("1000000");
    MonitorModeTest::SetUp();
    dialogs->logFileAnswer = dir.filePath("run.btlog");
    connectExecutor();
  }

  QPushButton* record() const { return child<QPushButton>("buttonRecord"); }
  QPushButton* show() const { return child<QPushButton>("buttonLog"); }

  // The payloads of the recording requests so far: "start" and "stop".
  QStringList toggles() const
  {
    QStringList payloads;
    for (const auto& request : requestsOf('r'))
    {
      payloads << QString::fromStdString(request.payload());
    }
    return payloads;
  }

  // Hands the records to the next poll and waits until the client has taken them.
  void executorRuns(const std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint8_t>>& records)
  {
    const std::size_t polled = fake.count('t');
    fake.queueTransitions(TransitionFrame(records));
    ASSERT_TRUE(fake.waitForCount('t', polled + 2));
    QCoreApplication::processEvents();
  }

  // The rows of the live log: name, previous status and status.
  QStringList liveRows() const
  {
    // The window lists what came once the event loop has turned.
    QCoreApplication::processEvents();
    QStringList rows;
    const TransitionsModel& model = *mode->logPopup()->model();
    for (int row = 0; row < model.rowCount(); ++row)
    {
      QStringList cells;
      for (int column : {TransitionsModel::NameColumn, TransitionsModel::PrevColumn, TransitionsModel::StatusColumn})
      {
        cells << model.index(row, column).data().toString();
      }
      rows << cells.join(' ');
    }
    return rows;
  }

  // Records into the test's own writer with the live log open, and lists two transitions.
  void recordIntoMemoryAndShow()
  {
    QSettings().setValue("Settings::monitor_current_logger", "MemoryLog");
    dialogs->logFileAnswer = dir.filePath("run.mem");
    record()->click();
    show()->click();
    executorRuns({{10000, 2, 1}, {20000, 2, 2}});
  }

  QTemporaryDir dir;
};

TEST_F(MonitorRecordingTest, TheFirstWriterByNameRecordsAFileThatReadsBack)
{
  record()->click();
  ASSERT_TRUE(record()->isChecked());
  EXPECT_EQ(dialogs->logFileQuestions, QStringList{"FileLogger2 Log file (*.btlog) btlog"});
  EXPECT_EQ(toggles(), QStringList{"start"});
  executorRuns({{10, 2, 1}, {25, 2, 2}, {0x1'0000'0005, 6, 3}});
  record()->click();
  EXPECT_EQ(toggles(), (QStringList{"start", "stop"}));
  EXPECT_TRUE(Memory().starts.isEmpty()) << "the writer that sorts second is not used";
  EXPECT_TRUE(dialogs->warnings.isEmpty()) << dialogs->warnings.join('\n').toStdString();

  LogParser* parser = PluginRegistry<LogParser>::instance().get("Tessaly").get();
  ASSERT_NE(parser, nullptr);
  ASSERT_TRUE(parser->parse(dir.filePath("run.btlog")));
  EXPECT_EQ(parser->getTreeXML().toStdString(), kTreeXml);
  const std::vector<vantu::LogTransition> expected{{Microseconds(1'000'010), 2, NodeStatus::RUNNING},
                                                   {Microseconds(1'000'025), 2, NodeStatus::SUCCESS},
                                                   {Microseconds(0x1'0000'0005 + 1'000'000), 6, NodeStatus::FAILURE}};
  EXPECT_EQ(parser->getLogInfo()->transitions, expected);
}

TEST_F(MonitorRecordingTest, ARecordingOpensInTheLogReplay)
{
  record()->click();
  executorRuns({{0, 1, 1}, {1000, 2, 1}, {2000, 2, 2}, {3000, 1, 2}});
  record()->click();

  MainWindow window;
  window.switchMode("Log Replay");
  auto* replay = window.findChild<LogReplayMode*>();
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(replay->openFile(dir.filePath("run.btlog")));
  EXPECT_EQ(window.findChild<QLabel*>("labelCount")->text(), "4");
  EXPECT_EQ(window.findChild<QLabel*>("labelDuration")->text(), "00:00:00.003");
  EXPECT_EQ(window.findChild<QTableView*>("tableView")->model()->index(1, 1).data().toString(), "first");
}

// The program's own dialog: a name without the writer's suffix gets it, the folder is kept.
TEST_F(MonitorRecordingTest, TheSaveDialogGivesTheFileTheWritersSuffix)
{
  mode->setDialogs(std::make_shared<WidgetMonitorDialogs>());
  PresetFileDialogAnswer(dir.filePath("named"));
  record()->click();
  ASSERT_TRUE(record()->isChecked());
  record()->click();
  EXPECT_TRUE(QFile::exists(dir.filePath("named.btlog")));
  EXPECT_EQ(QSettings().value("MonitorMode::prevLogFile").toString(), dir.path());
}

TEST_F(MonitorRecordingTest, TheChosenWriterGetsTheTreeTheReferenceTimeAndEveryTransition)
{
  QSettings().setValue("Settings::monitor_current_logger", "MemoryLog");
  dialogs->logFileAnswer = dir.filePath("run.mem");
  record()->click();
  executorRuns({{7, 5, 1}, {9, 5, 3}});
  EXPECT_EQ(Memory().starts, QStringList{dir.filePath("run.mem") + "|1000000"});
  EXPECT_EQ(Memory().xml.toStdString(), kTreeXml);
  const std::vector<vantu::LogTransition> expected{{Microseconds(7), 5, NodeStatus::RUNNING},
                                                   {Microseconds(9), 5, NodeStatus::FAILURE}};
  EXPECT_EQ(Memory().transitions, expected);
  record()->click();
  EXPECT_EQ(Memory().stops, 1);
  EXPECT_FALSE(Memory().open);
}

// Each start that fails shows why (a cancelled dialog says nothing), leaves the toggle off and
// the executor not recording.
TEST_F(MonitorRecordingTest, AFailedStartLeavesNothingRecording)
{
  struct Case
  {
    const char* logger;
    const char* start_error;
    QString file;
    QString warning;
    QStringList toggles;
  };
  const Case cases[] = {
    {"Nope", "", "x.btlog", "Error: Failed to start recording: No compatible plugin available for logging", {}},
    {"", "", "", "", {}},
    {"MemoryLog", "disk gone", "x.mem", "Error: Failed to start recording: disk gone", {"start", "stop"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.logger);
    const std::size_t before = fake.requests().size();
    QSettings().setValue("Settings::monitor_current_logger", c.logger);
    Memory().startError = c.start_error;
    dialogs->logFileAnswer = c.file;
    dialogs->warnings.clear();
    record()->click();
    EXPECT_FALSE(record()->isChecked());
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->warnings.join('\n'), c.warning);
    QStringList sent;
    for (const auto& request : requestsOf('r', before))
    {
      sent << QString::fromStdString(request.payload());
    }
    EXPECT_EQ(sent, c.toggles);
  }
  // Not recording: the client no longer asks for transitions (after a poll under way).
  ASSERT_TRUE(fake.waitForCount('S', fake.count('S') + 1));
  const std::size_t polled = fake.count('t');
  ASSERT_TRUE(fake.waitForCount('S', fake.count('S') + 3));
  EXPECT_EQ(fake.count('t'), polled);
}

TEST_F(MonitorRecordingTest, AFailedCloseOfTheLogIsShown)
{
  QSettings().setValue("Settings::monitor_current_logger", "MemoryLog");
  record()->click();
  Memory().stopError = "No space left on device";
  record()->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs->warnings, QStringList{"Error: Failed to stop recording: No space left on device"});
}

TEST_F(MonitorRecordingTest, TheLiveLogJoinsTheRecordingAndKeepsEachNodesLastStatus)
{
  QSettings().setValue("Settings::monitor_current_logger", "MemoryLog");
  record()->click();
  show()->click();
  ASSERT_NE(mode->logPopup(), nullptr);
  EXPECT_EQ(mode->logPopup()->windowTitle(), "Monitor Log");
  EXPECT_EQ(toggles(), QStringList{"start"}) << "the live log joins the running recording";

  executorRuns({{10, 2, 1}, {20, 2, 2}, {30, 6, 1}});
  EXPECT_EQ(liveRows(), (QStringList{"first IDLE RUNNING", "first RUNNING SUCCESS", "last IDLE RUNNING"}));
  EXPECT_EQ(Memory().transitions.size(), 3u);

  // One consumer stopping leaves the other receiving, and the executor recording.
  record()->click();
  executorRuns({{40, 6, 3}});
  EXPECT_EQ(liveRows().size(), 4);
  EXPECT_EQ(Memory().transitions.size(), 3u);
  EXPECT_EQ(toggles(), QStringList{"start"});

  // Show off keeps the window and its rows; on again, the window is reused, empty.
  show()->click();
  EXPECT_EQ(toggles(), (QStringList{"start", "stop"}));
  ASSERT_NE(mode->logPopup(), nullptr);
  EXPECT_EQ(liveRows().size(), 4);
  MonitorMode::LogPopup* popup = mode->logPopup();
  show()->click();
  EXPECT_EQ(mode->logPopup(), popup);
  EXPECT_TRUE(liveRows().isEmpty());

  // Closing the window stops the live log; a new window still knows each node's last status.
  popup->close();
  ASSERT_TRUE(WaitUntil([&] { return mode->logPopup() == nullptr; }));
  EXPECT_FALSE(show()->isChecked());
  show()->click();
  ASSERT_NE(mode->logPopup(), nullptr);
  executorRuns({{50, 2, 0}, {60, 6, 0}});
  EXPECT_EQ(liveRows(), (QStringList{"first SUCCESS IDLE", "last FAILURE IDLE"}));
}

// Transitions that the client fetched for a recording that has stopped since belong to no one:
// they count from the old reference time.
TEST_F(MonitorRecordingTest, ARestartedRecordingGetsNothingOfTheOldOne)
{
  show()->click();
  // The next poll is slow: the live log stops and starts again while it is under way.
  std::atomic<bool> slow{true};
  fake.setHandler('t', [&](const FakeExecutor::Request& request) {
    FakeExecutor::Reply reply = fake.defaultReply(request);
    if (slow.exchange(false))
    {
      reply.frames.back() = TransitionFrame({{1, 2, 1}});
      reply.delay = std::chrono::milliseconds(150);
    }
    return reply;
  });
  const std::size_t polled = fake.count('t');
  ASSERT_TRUE(fake.waitForCount('t', polled + 1));
  show()->click();
  fake.setReferenceTime("2000000");
  show()->click();
  fake.clearHandler('t');
  EXPECT_EQ(toggles(), (QStringList{"start", "stop", "start"}));
  executorRuns({{5, 6, 1}});
  EXPECT_EQ(liveRows(), QStringList{"last IDLE RUNNING"});
}

// A drop keeps the recording and the live log: the next connection to the same tree fetches
// what the executor kept, asks it to record again, and both go on with the times of the first
// recording. The message log names what is missing.
TEST_F(MonitorRecordingTest, ARecordingGoesOnAcrossADropIntoTheSameFileAndLiveLog)
{
  recordIntoMemoryAndShow();
  // The executor was started anew: it records no more, and starts from a later time.
  fake.setReferenceTime("1500000");
  MessageCapture capture;
  const std::size_t before = fake.requests().size();
  dropAndReconnect();

  std::vector<std::string> sent;
  for (std::size_t i = before; i < fake.requests().size(); ++i)
  {
    const FakeExecutor::Request request = fake.requests()[i];
    if (request.type() == 't' || request.type() == 'r')
    {
      sent.push_back(request.type() + request.payload());
    }
  }
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0], "t") << "what the executor kept comes first";
  EXPECT_EQ(sent[1], "rstart");
  EXPECT_TRUE(record()->isChecked() && record()->isEnabled());
  EXPECT_TRUE(show()->isChecked() && show()->isEnabled());
  EXPECT_TRUE(Memory().open);
  EXPECT_EQ(Memory().starts.size(), 1);
  EXPECT_TRUE(dialogs->warnings.isEmpty()) << dialogs->warnings.join('\n').toStdString();
  const bool named = std::ranges::any_of(MessageCapture::messages(), [](const MessageCapture::Message& message) {
    return message.text.contains("run.mem goes on after the connection was lost: nothing was recorded from 0.020 s "
                                 "to 0.500 s");
  });
  EXPECT_TRUE(named);

  executorRuns({{5, 6, 1}});
  const std::vector<vantu::LogTransition> expected{{Microseconds(10000), 2, NodeStatus::RUNNING},
                                                   {Microseconds(20000), 2, NodeStatus::SUCCESS},
                                                   {Microseconds(500005), 6, NodeStatus::RUNNING}};
  EXPECT_EQ(Memory().transitions, expected);
  EXPECT_EQ(liveRows(), (QStringList{"first IDLE RUNNING", "first RUNNING SUCCESS", "last IDLE RUNNING"}));
  record()->click();
  show()->click();
  EXPECT_EQ(toggles(), (QStringList{"start", "start", "stop"}));
  EXPECT_EQ(Memory().stops, 1);
}

// On another tree the same uids are other nodes: the recording ends there, the executor is told
// to stop, and the user is told which file ends where. The live log keeps its rows.
TEST_F(MonitorRecordingTest, ARecordingEndsWithAWordWhenTheExecutorRunsAnotherTree)
{
  recordIntoMemoryAndShow();
  executorRunsAnotherTree();
  const std::size_t before = fake.requests().size();
  dropAndReconnect();
  ASSERT_TRUE(WaitUntil([&] { return !dialogs->warnings.isEmpty(); }));

  EXPECT_EQ(dialogs->warnings, QStringList{"Recording ended: The recording into " + dir.filePath("run.mem") +
                                           " ended: the executor runs another tree.\nThe last transition written "
                                           "is at 0.020 s."});
  EXPECT_FALSE(Memory().open);
  EXPECT_EQ(Memory().stops, 1);
  EXPECT_FALSE(record()->isChecked());
  EXPECT_FALSE(show()->isChecked());
  EXPECT_TRUE(record()->isEnabled());
  EXPECT_EQ(requestsOf('t', before).size(), 0u);
  ASSERT_EQ(requestsOf('r', before).size(), 1u);
  EXPECT_EQ(requestsOf('r', before).front().payload(), "stop");
  ASSERT_NE(mode->logPopup(), nullptr);
  EXPECT_EQ(liveRows().size(), 2);
}

// Disconnecting ends the recording: what the executor still holds goes into the file first, and
// the executor is told to stop.
TEST_F(MonitorRecordingTest, TheUsersDisconnectClosesTheFileWithWhatTheExecutorHeld)
{
  QSettings().setValue("Settings::monitor_current_logger", "MemoryLog");
  dialogs->logFileAnswer = dir.filePath("run.mem");
  record()->click();
  executorRuns({{10, 2, 1}});
  // Held for the next poll, which the disconnect comes before.
  fake.setHandler('t', [this](const FakeExecutor::Request& request) {
    return mode->communicationManager()->isConnected() ? FakeExecutor::Reply{{fake.replyHeader(request), ""}}
                                                        : fake.defaultReply(request);
  });
  fake.queueTransitions(TransitionFrame({{30, 2, 2}}));
  const std::size_t before = fake.requests().size();
  child<QPushButton>("buttonConnect")->click();

  EXPECT_EQ(Memory().transitions.size(), 2u);
  EXPECT_EQ(Memory().stops, 1);
  EXPECT_FALSE(record()->isChecked());
  EXPECT_FALSE(record()->isEnabled());
  ASSERT_EQ(requestsOf('r', before).size(), 1u);
  EXPECT_EQ(requestsOf('r', before).front().payload(), "stop");
}

// Switched off while the executor cannot be reached: the executor hears of it when it is back.
TEST_F(MonitorRecordingTest, ARecordingSwitchedOffDuringAnOutageIsStoppedOnTheNextConnection)
{
  record()->click();
  std::atomic<bool> away{true};
  fake.setHandler('T', [&](const FakeExecutor::Request& request) {
    return away ? FakeExecutor::Reply{{"error"}} : fake.defaultReply(request);
  });
  const std::size_t fetched = fake.count('T');
  dropNextPoll = true;
  ASSERT_TRUE(WaitUntil([&] { return fake.count('T') > fetched && !mode->communicationManager()->isConnected(); }));
  ASSERT_TRUE(record()->isEnabled()) << "what runs can be switched off";
  EXPECT_FALSE(show()->isEnabled());
  record()->click();
  EXPECT_FALSE(record()->isChecked());
  const std::size_t before = fake.requests().size();
  away = false;
  ASSERT_TRUE(WaitUntil([&] { return requestsOf('S', before).size() >= 2; }));
  ASSERT_EQ(requestsOf('r', before).size(), 1u);
  EXPECT_EQ(requestsOf('r', before).front().payload(), "stop");
  EXPECT_TRUE(requestsOf('t', before).empty());
}
}  // namespace
}  // namespace monitor_test
