/*
 * Drives the log replay through a real main window: a test writes a small log to a temporary
 * folder, opens it through the mode, the window, the load dialog or a menu entry, and then reads
 * the labels, the table, the slider and the LogPlayer, which must agree with each other. Rounds(n)
 * gives nine transitions a round, one millisecond apart from 1.000 s, so in these logs an index, a
 * row and a slider value in milliseconds coincide. The fixture supplies the window, the mode and
 * the folder. Settings and captured messages are reached statically, outside those objects.
 */
#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QDoubleSpinBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

#include <ctime>

#include <sys/stat.h>

#include "../message_capture.h"
#include "log_parser.h"
#include "replay/load_progress.h"
#include "replay/log_player.h"
#include "replay/widgets/replay_controls_widget.h"
#include "replay/widgets/replay_slider.h"
#include "replay_fixture.h"
#include "startup_options.h"
#include "utils/headless_file_answers.h"
#include "utils/node_style.h"
#include "utils/transitions_model.h"
#include "widgets/transitions_widget.h"

using namespace replay_test;

namespace
{
// Matches a fragment, so callers can give the fixed start of a message and leave open what follows
// it, such as a measured time or a parser's reason.
bool Logged(const QString& text)
{
  for (const MessageCapture::Message& message : MessageCapture::messages())
  {
    if (message.text.contains(text))
    {
      return true;
    }
  }
  return false;
}

// The stages a load names, and whether the windows could repaint while it waited.
class RecordedProgress : public LoadProgress
{
public:
  // The list is borrowed and must outlive the calls to setStage and finish. The recorder itself
  // may be destroyed after the list, because its destructor does not touch it.
  explicit RecordedProgress(QStringList& stages)
    : _stages(stages)
  {
  }
  void setStage(const QString& stage) override { _stages.append(stage); }
  // The end goes into the same list as the stages, so one comparison checks both that it came and
  // that it came last.
  void finish() override { _stages.append("finished"); }

private:
  QStringList& _stages;
};
}  // namespace

TEST_F(ReplayModeTest, OpensALogAndShowsItsMainTreeAtTheFirstTransition)
{
  const QString path = writeLog("run.btlog", Rounds(3));
  MessageCapture capture;
  ASSERT_TRUE(mode->openFile(path));

  EXPECT_EQ(storedTrees(), QStringList{path + "/MainTree|MainTree"});
  EXPECT_EQ(window->viewController().currentTreeId(), (TreeID{path + "/MainTree", "MainTree"}));
  // Three rounds of nine transitions. The 26 ms below is the distance from the first to the last
  // of them, one step fewer than their count.
  EXPECT_EQ(label("labelCount"), "27");
  EXPECT_EQ(label("labelDuration"), "00:00:00.026");
  EXPECT_EQ(label("labelFirstTime"), "-") << "the log counts from its own start";
  EXPECT_TRUE(find<QPushButton>("buttonClose")->isEnabled());
  EXPECT_TRUE(find<ReplaySlider>("sliderTime")->isEnabled());
  // The slider counts milliseconds from the first transition, so its maximum equals the duration
  // and not the 1.026 s at which the log ends.
  EXPECT_EQ(find<ReplaySlider>("sliderTime")->maximum(), 26);

  // The store holds the states after the first transition.
  const auto tree = window->dataController().findTree(TreeID{path + "/MainTree", "MainTree"}, true);
  // Stops the test here, since the next lines dereference the tree.
  ASSERT_NE(tree, nullptr);
  // Only transition 0 has been applied, which starts the root; its first child has not been
  // reached yet. A store left at the end of the load's pass over the log would show other states.
  EXPECT_EQ(tree->nodes.front()->state, BT::NodeStatus::RUNNING);
  EXPECT_EQ(tree->nodes[1]->state, BT::NodeStatus::IDLE);

  for (const char* stage : {"Opening log... ", "Display tree: ", "Generate table: ", "Generate snapshots: ",
                            "Total loading time: "})
  {
    EXPECT_TRUE(Logged(stage)) << stage;
  }
}

TEST_F(ReplayModeTest, TheTableListsEveryTransitionWithItsPreviousStatus)
{
  ASSERT_TRUE(mode->openFile(writeLog("run.btlog", Rounds(2))));
  const auto* table = find<QTableView>("tableView");
  const QAbstractItemModel* rows = table->model();
  ASSERT_EQ(rows->rowCount(), 18);
  // Row 10 is the success's second RUNNING; it was IDLE since its first round ended.
  EXPECT_EQ(rows->index(10, TransitionsModel::NameColumn).data().toString(), "ok");
  // The previous status is looked up per node across the whole log, not taken from the row above.
  EXPECT_EQ(rows->index(10, TransitionsModel::PrevColumn).data().toString(), "IDLE");
  EXPECT_EQ(rows->index(11, TransitionsModel::PrevColumn).data().toString(), "RUNNING");
  // The first transition lies at 1.000 s in the file, so a zero here shows that the table's times
  // are relative to the log's start.
  EXPECT_EQ(table->model()->index(0, 0).data().toString(), "00.000");
  EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1) << "the current transition";

  // The model pointer was taken before the toggle, so the box has to change what this same model
  // returns; putting a new model into the view would not pass.
  find<QCheckBox>("checkBoxFullname")->setChecked(true);
  EXPECT_EQ(rows->index(10, TransitionsModel::NameColumn).data().toString(), "MainTree/ok");
}

TEST_F(ReplayModeTest, FailuresBeforeTheParseKeepTheOpenLog)
{
  // A good log has to be open first, or there would be nothing for the failed attempts to keep.
  const QString path = writeLog("run.btlog", Rounds(1));
  ASSERT_TRUE(mode->openFile(path));
  const QString broken = dir.filePath("broken.btlog");
  ASSERT_TRUE(test_logs::WriteFile(broken, "BRNCR4-Logg"));
  const QString fifo = dir.filePath("fifo.btlog");
  // Opening a FIFO for reading blocks until a writer comes, and none ever does here. The file type
  // therefore has to be checked before the open, or the test would hang.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

  struct Case
  {
    QString path;
    QString shown;
  };
  // One case for each kind of refusal: the suffix, the content, the file type. The second text
  // ends at the opening quote because the parser's own reason is left open.
  const Case cases[] = {
    {dir.filePath("notes.txt"), "\"Error loading File\" : \"The file extension [txt] is not recognized as a valid one\""},
    {broken, "\"Error loading File\" : \""},
    {fifo, "\"Error loading File\" : \"" + fifo + " is not a regular file and cannot be opened.\""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path.toStdString());
    MessageCapture capture;
    EXPECT_FALSE(mode->openFile(c.path));
    // In a headless run the error box shows up as a log line holding its title and text, which
    // makes it readable without a dialog.
    EXPECT_TRUE(Logged("[headless] " + c.shown));
    // The trees, the label and the table are checked separately, because a load that cleared just
    // one of them would leave the window showing two different logs.
    EXPECT_EQ(storedTrees(), QStringList{path + "/MainTree|MainTree"});
    EXPECT_EQ(label("labelCount"), "9");
    EXPECT_EQ(find<QTableView>("tableView")->model()->rowCount(), 9);
  }
}

TEST_F(ReplayModeTest, ALogWithoutTransitionsClosesTheOpenOne)
{
  ASSERT_TRUE(mode->openFile(writeLog("run.btlog", Rounds(1))));
  MessageCapture capture;
  // The parse succeeds here and openFile still returns false. Unlike the refusals before the
  // parse, this one comes when the previous log has already been given up, so the checks below
  // expect the state without a log.
  EXPECT_FALSE(mode->openFile(writeLog("empty.btlog", {})));
  EXPECT_TRUE(Logged("\"Empty log\" : \"The file was parsed correctly, but it doesn't contain any transitions.\""));
  EXPECT_TRUE(storedTrees().isEmpty());
  EXPECT_EQ(label("labelCount"), "-");
  EXPECT_EQ(label("labelDuration"), "-");
  EXPECT_FALSE(find<QPushButton>("buttonClose")->isEnabled());
  EXPECT_FALSE(find<ReplaySlider>("sliderTime")->isEnabled());
  EXPECT_EQ(find<QTableView>("tableView")->model()->rowCount(), 0);
}

TEST_F(ReplayModeTest, SummaryOfAnEpochLog)
{
  // The label is written in local time, so the expected text holds only in a fixed zone. The
  // variable stays set for the rest of the process.
  setenv("TZ", "UTC", 1);
  tzset();
  // 2023-11-14 22:13:20 UTC; one transition, so no duration.
  ASSERT_TRUE(mode->openFile(writeLog("epoch.btlog", {{0, 1, Running}}, 1'700'000'000'000'000)));
  // The log starts at 1'700'000'000'000'000 µs, which is far enough from zero to count as a date;
  // the logs that start at 1 s show "-" in this label.
  EXPECT_EQ(label("labelFirstTime"), "[2023/11/14] 22:13:20");
  EXPECT_EQ(label("labelDuration"), "00:00:00.000");
  EXPECT_EQ(label("labelCount"), "1");
}

TEST_F(ReplayModeTest, ALogWithoutTreesStillLoads)
{
  ASSERT_TRUE(mode->openFile(writeLog("bare.btlog", {{0, 7, Running}, {500, 7, Success}}, 0,
                                      R"(<root BRNCR_format="4"><TreeNodesModel/></root>)")));
  // The tree description names no node, so uid 7 matches nothing that could be drawn, yet both of
  // its transitions are counted and listed.
  EXPECT_TRUE(storedTrees().isEmpty());
  EXPECT_EQ(window->viewController().currentGraphicsWidget(), nullptr) << "no canvas opens";
  EXPECT_EQ(label("labelCount"), "2");
  EXPECT_EQ(find<QTableView>("tableView")->model()->rowCount(), 2);
}

TEST_F(ReplayModeTest, AnUnsortedLogIsReplayedInTimeOrder)
{
  // The failure was written before the run it ends.
  ASSERT_TRUE(mode->openFile(writeLog("unsorted.btlog", {{0, 1, Running}, {3000, 3, Failure}, {2000, 3, Running},
                                                         {3000, 1, Failure}})));
  const QAbstractItemModel* rows = find<QTableView>("tableView")->model();
  // In time order the rows are node 1 RUNNING at 0, node 3 RUNNING at 2000, then the two failures
  // at 3000.
  ASSERT_EQ(rows->rowCount(), 4);
  EXPECT_EQ(rows->index(1, TransitionsModel::StatusColumn).data().toString(), "RUNNING");
  EXPECT_EQ(rows->index(2, TransitionsModel::StatusColumn).data().toString(), "FAILURE");
  EXPECT_EQ(rows->index(2, TransitionsModel::PrevColumn).data().toString(), "RUNNING");

  auto* player = mode->findChild<LogPlayer*>();
  // Opening has already applied transition 0, so this step applies row 1.
  player->nextTransition(false);
  EXPECT_EQ(player->currentStates().at(3), BT::NodeStatus::RUNNING);
  player->nextTransition(false);
  // Two failures share the time 3000, and node 3's was written first. It must stay first: had the
  // sort swapped them, this step would have failed node 1 and left node 3 RUNNING.
  EXPECT_EQ(player->currentStates().at(3), BT::NodeStatus::FAILURE);
}

TEST_F(ReplayModeTest, StepButtonsSkipIdleWhenTheTableHidesIt)
{
  ASSERT_TRUE(mode->openFile(writeLog("run.btlog", Rounds(2))));
  auto* player = mode->findChild<LogPlayer*>();
  // The box filters the table and also changes which transitions the step buttons stop at; the
  // player's indices still count the hidden ones.
  find<QCheckBox>("checkBoxIdle")->setChecked(true);
  auto* forward = find<QPushButton>("buttonForward");
  for (int i = 0; i < 6; ++i)
  {
    forward->click();
  }
  // From the first transition: 1 to 5, then the three IDLE transitions are passed over.
  EXPECT_EQ(player->transitionIndex(), 9);
  // Stepping back from 9 passes over 8, 7 and 6, so both directions skip the same transitions.
  find<QPushButton>("buttonBackward")->click();
  EXPECT_EQ(player->transitionIndex(), 5);
  EXPECT_EQ(find<ReplaySlider>("sliderTime")->value(), 5) << "the slider follows";
}

TEST_F(ReplayModeTest, IdleNodesKeepTheirLastResultAsDashedBoundary)
{
  ASSERT_TRUE(mode->openFile(writeLog("run.btlog", Rounds(1))));
  auto* player = mode->findChild<LogPlayer*>();
  // The time of the ninth and last transition, when the round's nodes are IDLE again and what
  // remains of them is their last result.
  player->seek(Microseconds{1'000'000 + 8'000});
  // A colour that marks "not written": if it is still there after the call, updateNodeStyle left
  // the boundary alone.
  const QColor untouched(1, 2, 3);
  struct Case
  {
    vantu::UID uid;
    QColor color;
  };
  const Case cases[] = {
    {2, TreeNodeStyle::Global().param(BT::SuccessColor)},
    {3, TreeNodeStyle::Global().param(BT::FailureColor)},
    {1, TreeNodeStyle::Global().param(BT::FailureColor)},
    {4, untouched},   // never ran: IDLE
    {99, untouched},  // not in the log
  };
  for (const Case& c : cases)
  {
    BtGraphics::BtNodeStyle style;
    style.DashedBoundaryColor = untouched;
    mode->updateNodeStyle(BtGraphics::NodeId{}, c.uid, style);
    EXPECT_EQ(style.DashedBoundaryColor, c.color) << c.uid;
  }
  // Keeps the loop above meaningful, since two invalid colours compare equal and a missing theme
  // could pass unnoticed.
  ASSERT_TRUE(TreeNodeStyle::Global().param(BT::SuccessColor).isValid()) << "the theme has the colour";

  // Seeks backwards to the moment node 2 is RUNNING. The dashed boundary is for idle nodes only,
  // so a running one must keep the colour it came with.
  player->seek(Microseconds{1'000'000 + 1'000});
  BtGraphics::BtNodeStyle running;
  running.DashedBoundaryColor = untouched;
  mode->updateNodeStyle(BtGraphics::NodeId{}, 2, running);
  EXPECT_EQ(running.DashedBoundaryColor, untouched);
}

TEST_F(ReplayModeTest, TimeWindowsAreClampedToTheLog)
{
  ASSERT_TRUE(mode->openFile(writeLog("run.btlog", Rounds(3))));
  auto* player = mode->findChild<LogPlayer*>();
  auto* slider = find<ReplaySlider>("sliderTime");
  // The log lies from 1.000 s to 1.026 s.
  mode->setTimeRange(Microseconds{1'010'000}, Microseconds{100});
  // The 100 µs asked for are raised to 1'000, the shortest window, which gives the slider the two
  // positions 0 and 1. The player moves to transition 10, the one at 1.010 s.
  EXPECT_EQ(player->firstTimestamp(), Microseconds{1'010'000});
  EXPECT_EQ(player->duration(), Microseconds{1'000});
  EXPECT_EQ(slider->maximum(), 1);
  EXPECT_EQ(player->transitionIndex(), 10);

  // The window asked for ends at 999'000 + 5'000 = 1'004'000. Moving its start up to 1'000'000
  // leaves that end in place, so 4'000 remain.
  mode->setTimeRange(Microseconds{999'000}, Microseconds{5'000});
  EXPECT_EQ(player->firstTimestamp(), Microseconds{1'000'000});
  EXPECT_EQ(player->duration(), Microseconds{4'000}) << "the end counts from the start asked for";

  // A window starting at the very last transition has no room for its minimum length, so the start
  // moves back by one millisecond.
  mode->setTimeRange(Microseconds{1'026'000}, Microseconds{10'000});
  EXPECT_EQ(player->firstTimestamp(), Microseconds{1'025'000});
  EXPECT_EQ(player->duration(), Microseconds{1'000});

  mode->onClose();
  // With the log closed there are no times to clamp to; the call must not bring the slider back to
  // life.
  mode->setTimeRange(Microseconds{1'010'000}, Microseconds{1'000});
  EXPECT_FALSE(slider->isEnabled()) << "ignored without a log";
}

TEST_F(ReplayModeTest, PlayingPastTheEndStopsAtTheStart)
{
  ASSERT_TRUE(mode->openFile(writeLog("run.btlog", Rounds(1))));
  auto* player = mode->findChild<LogPlayer*>();
  auto* controls = window->findChild<ReplayControlsWidget*>();
  // Keeps the wait short: at this speed the 8 ms of log are passed well within the two seconds
  // allowed below.
  controls->findChild<QDoubleSpinBox*>("spinBoxSpeed")->setValue(100);
  find<QPushButton>("buttonPlay")->click();
  QSignalSpy stopped(player, &LogPlayer::stopped);
  // The wait runs an event loop, without which playback would not advance. It returns at the first
  // stop or gives up after two seconds.
  ASSERT_TRUE(stopped.wait(2000));
  EXPECT_EQ(find<ReplaySlider>("sliderTime")->value(), 0);
  EXPECT_EQ(player->transitionIndex(), 0);
  // QIcon has no comparison, so both icons are rendered at the same size and compared as images.
  // The play symbol means that a press would start playback.
  const QImage shown = find<QPushButton>("buttonPlay")->icon().pixmap(25).toImage();
  EXPECT_EQ(shown, QIcon(":/resources/icons_svg/player_play.svg").pixmap(25).toImage()) << "paused";
}

TEST_F(ReplayModeTest, LeavingTheModeClosesTheLog)
{
  ASSERT_TRUE(mode->openFile(writeLog("run.btlog", Rounds(1))));
  window->switchMode("Editor");
  window->switchMode("Log Replay");
  EXPECT_TRUE(storedTrees().isEmpty());
  EXPECT_EQ(label("labelCount"), "-");
  EXPECT_EQ(find<QTableView>("tableView")->model()->rowCount(), 0);
  // Minus one stands for "no transition", as distinct from 0, the first one of an open log.
  EXPECT_EQ(mode->findChild<LogPlayer*>()->transitionIndex(), -1);
  EXPECT_EQ(find<QStackedWidget>("mainStack")->currentIndex(), 0) << "the welcome page";
}

TEST_F(ReplayModeTest, RecentLogsComeFirstOnceAndTenAtMost)
{
  QStringList paths;
  // One log more than the list holds, so run0 has to drop out.
  for (int i = 0; i < 11; ++i)
  {
    paths.append(writeLog(QString("run%1.btlog").arg(i), Rounds(1)));
    ASSERT_TRUE(mode->openFile(paths.last()));
  }
  // Opening a listed log again moves it to the front instead of adding it twice. The order is then
  // run5, run10, run9, run8 and so on down to run1.
  ASSERT_TRUE(mode->openFile(paths[5]));
  const QStringList stored = QSettings().value("Replay.recentlyLoadedDatafile").toStringList();
  ASSERT_EQ(stored.size(), 10);
  EXPECT_EQ(stored.front(), paths[5]);
  EXPECT_EQ(stored[1], paths[10]);
  EXPECT_EQ(stored.count(paths[5]), 1);
  EXPECT_FALSE(stored.contains(paths[0])) << "the oldest went out";

  auto* menu = find<QMenu>("menuRecentFiles");
  const QList<QAction*> entries = menu->actions();
  // The shortcut belongs to the position, not to the log: only the newest entry carries it.
  EXPECT_EQ(entries.front()->shortcut(), QKeySequence("Ctrl+Shift+R"));
  EXPECT_TRUE(entries[1]->shortcut().isEmpty());
  EXPECT_EQ(mode->shortcutActions(), QList<QAction*>{menu->menuAction()});

  entries[2]->trigger();
  EXPECT_EQ(storedTrees(), QStringList{paths[9] + "/MainTree|MainTree"}) << "a menu entry opens its log";
  // The remembered suffix belongs to the load dialog, so opening logs directly or from the menu
  // must not write it.
  EXPECT_FALSE(QSettings().contains("LogReplayMode::lastExtension"));

  mode->findChild<QAction*>("actionClearRecentFiles")->trigger();
  EXPECT_TRUE(QSettings().value("Replay.recentlyLoadedDatafile").toStringList().isEmpty());
  EXPECT_FALSE(find<QPushButton>("buttonRecent")->isEnabled());
}

TEST_F(ReplayModeTest, LoadProgressNamesTheStagesWhileTheWindowKeepsRepainting)
{
  QStringList stages;
  mode->setLoadProgress(std::make_unique<RecordedProgress>(stages));
  // A timer stands for a repaint: it fires only if events are processed during the load.
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  // Twenty rounds are 180 transitions, enough work for the stages to be more than empty steps.
  ASSERT_TRUE(mode->openFile(writeLog("run.btlog", Rounds(20))));
  EXPECT_EQ(stages, (QStringList{"Opening log...", "Display tree...", "Generate table...", "Generate snapshots...",
                                 "finished"}));
  EXPECT_TRUE(fired);

  // The recorder stays installed for the next load. A load that fails in its first stage must
  // still call finish, or a progress display would stay open.
  stages.clear();
  EXPECT_FALSE(mode->openFile(dir.filePath("none.btlog")));
  EXPECT_EQ(stages, (QStringList{"Opening log...", "finished"}));
}

TEST_F(ReplayModeTest, TheMainWindowHandsLogsToTheReplay)
{
  const QString path = writeLog("run.btlog", Rounds(1));
  window->switchMode("Editor");
  const MainWindow::FileLoadResult loaded = window->loadFile(path);
  EXPECT_TRUE(loaded.success);
  // The result carries the plain tree name, while the store keys the same tree by the log's path
  // and the name.
  EXPECT_EQ(loaded.loadedTrees, QStringList{"MainTree"});
  EXPECT_EQ(window->currentModeName(), "Log Replay");

  const MainWindow::FileLoadResult failed = window->loadFile(dir.filePath("missing.fbl"));
  EXPECT_FALSE(failed.success);
  EXPECT_EQ(failed.error, "Failed to load file");

  // Opens the log again after the failed attempt, which shows that the failure left the window
  // usable.
  window->openFile(path);
  EXPECT_EQ(label("labelCount"), "9");
}

// The command line, the automation's open_file (through loadFile) and the recent-logs menu all
// take a log suffix in any letter case.
TEST_F(ReplayModeTest, ALogSuffixInCapitalsOpensEverywhere)
{
  const QString path = writeLog("run.BTLOG", Rounds(1));
  window->switchMode("Editor");
  window->switchMode(StartupOptions::modeForFile(path));
  EXPECT_EQ(window->currentModeName(), "Log Replay");
  EXPECT_TRUE(window->openFile(path));
  EXPECT_EQ(label("labelCount"), "9");

  window->switchMode("Editor");
  const MainWindow::FileLoadResult loaded = window->loadFile(path);
  EXPECT_TRUE(loaded.success) << loaded.error.toStdString();
  EXPECT_EQ(loaded.loadedTrees, QStringList{"MainTree"});

  // Another log has to be opened in between; otherwise the last check would hold even if the menu
  // entry did nothing.
  ASSERT_TRUE(mode->openFile(writeLog("other.btlog", Rounds(2))));
  // Entry 0 is the log just opened, and entry 1 is the one in capitals, listed once although it
  // was opened twice.
  find<QMenu>("menuRecentFiles")->actions()[1]->trigger();
  EXPECT_EQ(storedTrees(), QStringList{path + "/MainTree|MainTree"}) << "the menu entry opened the log";
}

TEST_F(ReplayModeTest, TheLoadDialogRemembersTheSuffixOfWhatItOpened)
{
  const QString path = writeLog("run.btlog", Rounds(1));
  auto* load = find<QPushButton>("buttonLoad");
  // No answer has been preset, so the dialog counts as cancelled.
  load->click();
  EXPECT_FALSE(QSettings().contains("LogReplayMode::lastExtension")) << "a cancelled dialog";

  PresetFileDialogAnswer(dir.filePath("missing.fbl"));
  load->click();
  EXPECT_FALSE(QSettings().contains("LogReplayMode::lastExtension")) << "a failed open";

  PresetFileDialogAnswer(path);
  load->click();
  // Stored without the dot, and only after the open succeeded. The folder of the file is
  // remembered under a key of its own below.
  EXPECT_EQ(QSettings().value("LogReplayMode::lastExtension").toString(), "btlog");
  EXPECT_EQ(label("labelCount"), "9");
  EXPECT_EQ(QSettings().value("Replay::LoadFile").toString(), dir.path());
}

// The plug-in loader owns the parsers: the replay's table of them only borrows them, so a
// replay that goes leaves them to the next one.
TEST_F(ReplayModeTest, TheParsersOutliveTheReplay)
{
  const QString path = writeLog("run.btlog", Rounds(1));
  ASSERT_TRUE(mode->openFile(path));
  // The old window must be gone before the new one is built, or the test would not show what its
  // destruction does to the parsers. It also leaves mode dangling, hence the new lookup below.
  window.reset();
  window = std::make_unique<MainWindow>();
  window->switchMode("Log Replay");
  mode = window->findChild<LogReplayMode*>();
  ASSERT_TRUE(mode->openFile(path));
  EXPECT_EQ(label("labelCount"), "9");
  // Calls into the parser through the registry itself, which would fail if the first replay had
  // deleted it.
  EXPECT_EQ(PluginRegistry<LogParser>::instance().get("Tessaly")->name(), "Tessaly");
}
