#pragma once

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include "btlog_bytes.h"
#include "data_controller.h"
#include "mainwindow.h"
#include "plugins_registry.h"
#include "replay/log_replay_mode.h"
#include "view_controller.h"

namespace replay_test
{
// A tree of format 4 with uids: a sequence (1) over a success (2), a failure (3) and an action
// of the log's own model (4).
inline const QByteArray kTreeXml =
    R"(<root BRNCR_format="4"><BehaviorTree ID="MainTree"><Sequence _uid="1" name="seq">)"
    R"(<AlwaysSuccess _uid="2" name="ok"/><AlwaysFailure _uid="3" name="ko"/><Act _uid="4" name="act"/>)"
    R"(</Sequence></BehaviorTree><TreeNodesModel><Action ID="Act"/></TreeNodesModel></root>)";

enum Status : uint8_t
{
  Idle = 0,
  Running = 1,
  Success = 2,
  Failure = 3,
};

// The log replay of a whole main window, with the program's log plug-ins loaded.
class ReplayModeTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { RegisterPlugins(QDir(PROGRAM_DIR)); }

  void SetUp() override
  {
    QSettings().clear();
    window = std::make_unique<MainWindow>();
    window->switchMode("Log Replay");
    mode = window->findChild<LogReplayMode*>();
    ASSERT_NE(mode, nullptr);
  }

  // A FileLogger2 log under the test's folder; the records' offsets count from `first`.
  QString writeLog(const QString& name, const std::vector<test_logs::BtlogRecord>& records,
                   std::int64_t first = 1'000'000, const QByteArray& xml = kTreeXml)
  {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(test_logs::WriteFile(path, test_logs::CurrentLog(xml, first, records)));
    return path;
  }

  // The sequence runs its three children in turn, once per round, 1 ms a step.
  static std::vector<test_logs::BtlogRecord> Rounds(int rounds)
  {
    std::vector<test_logs::BtlogRecord> records;
    uint64_t at = 0;
    const auto add = [&](uint16_t uid, uint8_t status) { records.push_back({at++ * 1000, uid, status}); };
    for (int i = 0; i < rounds; ++i)
    {
      add(1, Running);
      add(2, Running);
      add(2, Success);
      add(3, Running);
      add(3, Failure);
      add(1, Failure);
      add(1, Idle);
      add(2, Idle);
      add(3, Idle);
    }
    return records;
  }

  // In the replay's own widgets first: the editor's panel has objects of the same names. The
  // transitions table comes before the query builder, whose table has the same name.
  template <typename T>
  T* find(const char* name) const
  {
    for (QWidget* part : {mode->rightPanel(), mode->leftPanel(), mode->footerWidget()})
    {
      if (T* found = part->findChild<T*>(name))
      {
        return found;
      }
    }
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QString label(const char* name) const { return find<QLabel>(name)->text(); }
  QStringList storedTrees() const
  {
    QStringList ids;
    for (const auto& [id, tree] : window->dataController().trees())
    {
      ids.append(id.filePath + "|" + id.treeName);
    }
    return ids;
  }

  QTemporaryDir dir;
  std::unique_ptr<MainWindow> window;
  LogReplayMode* mode = nullptr;
};
}  // namespace replay_test
