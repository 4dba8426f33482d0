// Hook files through the monitor mode: saving the hooks, loading them back, and damaged files.
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include "monitor_mode_fixture.h"

namespace monitor_test
{
namespace
{
using BT::NodeStatus;

// Drives saving and loading of hook files through the monitor mode and checks the hook table, the
// hooks manager, the recorded warnings and the requests the fake executor received. Hand-written
// JSON goes in through `write`, saved files are compared through `read`, and `rows` gives what the
// table shows. Each test gets its own fixture, so files in `dir` are not shared between tests and
// go away with it. Tests about live nodes connect first, because names and requests depend on the
// executor's tree.
class MonitorHookFilesTest : public MonitorModeTest
{
protected:
  // Returns the full path, ready to be loaded. The local QFile closes on return, which flushes the
  // content before the caller opens the file again.
  QString write(const QString& name, const QByteArray& content) const
  {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }

  QByteArray read(const QString& path) const
  {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }

  // The first column of the hook table from top to bottom, so comparisons check the order as well
  // as the names.
  QStringList rows() const
  {
    QStringList texts;
    for (int row = 0; row < hookRows().rowCount(); ++row)
    {
      texts << hookRows().index(row, 0).data().toString();
    }
    return texts;
  }

  // Breakpoints on the nodes 2 and 6 of the executor, and one on a uid that no tree holds.
  void setThreeHooks()
  {
    configureHook(2, [](Hook& hook) { hook.mode = Hook::BREAKPOINT; });
    configureHook(6, [](Hook& hook) {
      hook.mode = Hook::REPLACE;
      hook.desired_status = NodeStatus::FAILURE;
      hook.remove_when_done = true;
    });
    // Goes to the manager directly, as there is no node with uid 40 to configure.
    auto unknown = std::make_shared<Hook>(40);
    unknown->mode = Hook::BREAKPOINT;
    mode->hooksManager()->addHook(unknown);
    settle();
  }

  QTemporaryDir dir;
};

TEST_F(MonitorHookFilesTest, SavesTheHooksOfLoadedNodesAndLoadsThemBackTheSame)
{
  connectExecutor();
  setThreeHooks();
  const QString first = dir.filePath("first.bthooks");
  mode->onSaveHooksRequested(first);
  const QByteArray saved = read(first);
  EXPECT_TRUE(saved.contains("\"nodeName\": \"first\""));
  EXPECT_TRUE(saved.contains("\"nodeName\": \"last\""));
  EXPECT_FALSE(saved.contains("\"uid\": 40")) << "a uid of no loaded tree has no names";
  // With its quotes and lower-case h, the pattern misses the "Hooks" root key and counts entries:
  // two for three hooks.
  EXPECT_EQ(saved.count("\"hook\""), 2);

  // Emptied first, so that the rows seen after loading can only come from the file.
  mode->hooksManager()->removeAllHooks();
  settle();
  // Taken after the queue has settled, so the insert requests from setting up the hooks are not
  // counted below.
  const std::size_t before = fake.requests().size();
  mode->onLoadHooksRequested(first);
  settle();
  EXPECT_EQ(rows(), (QStringList{"MainTree/first", "MainTree/last"}));
  EXPECT_EQ(requestsOf('I', before).size(), 2u) << "loaded hooks go to the executor";
  const QString second = dir.filePath("second.bthooks");
  mode->onSaveHooksRequested(second);
  // Compared byte for byte, which covers mode, status, removal flag and the order of entries at
  // once.
  EXPECT_EQ(read(second), saved);
  EXPECT_TRUE(dialogs->warnings.isEmpty()) << dialogs->warnings.join('\n').toStdString();
}

TEST_F(MonitorHookFilesTest, LoadingWhileDisconnectedListsTheFilesNamesAndSendsOnConnecting)
{
  const QString path = write("hooks.bthooks", R"({"Hooks": [{"hook": {"desired_status": "success", "enabled": true,
    "mode": 1, "once": false, "position": 0, "uid": 2}, "nodeName": "first", "treeName": "MainTree"}]})");
  mode->onLoadHooksRequested(path);
  // With no tree loaded, the row is built from the file's own treeName and nodeName.
  EXPECT_EQ(rows(), QStringList{"MainTree/first"});
  const Hook::Ptr loaded = mode->hooksManager()->getHook(2, Hook::PRE);
  EXPECT_EQ(loaded->mode, Hook::REPLACE);
  // The lower-case "success" in the file is not taken as SUCCESS; the hook holds SKIPPED.
  EXPECT_EQ(loaded->desired_status, NodeStatus::SKIPPED);

  connectExecutor();
  settle();
  ASSERT_EQ(requestsOf('I').size(), 1u);
  EXPECT_NE(requestsOf('I').front().payload().find("\"uid\":2"), std::string::npos);
}

// A file that sets nothing leaves the hooks, the table and the executor as they were.
TEST_F(MonitorHookFilesTest, AFileThatSetsNothingChangesNothing)
{
  connectExecutor();
  // One hook is in place beforehand, so a load that cleared or replaced hooks would show.
  configureHook(2, [](Hook& hook) { hook.mode = Hook::BREAKPOINT; });
  settle();
  struct Case
  {
    QString path;
    QString warning;
  };
  // Each warning is the expected start of the message; an empty one means that no warning may
  // appear.
  const Case cases[] = {
    {write("empty.bthooks", R"({"Hooks": []})"), ""},
    {write("text.bthooks", "not json"), "Error reading file: Not a valid JSON file: "},
    {write("null.bthooks", "null"), "Error reading file: Invalid file. Root element [Hooks] expected."},
    {write("mode.bthooks", R"({"Hooks": [{"hook": {"desired_status": "SUCCESS", "enabled": true, "mode": 9,
      "once": false, "position": 0, "uid": 6}, "nodeName": "last", "treeName": "MainTree"}]})"),
     "Error reading file: Invalid file: in hook 1, \"mode\" must be a whole number from 0 to 2."},
    {dir.filePath("missing.bthooks"), "Error reading file: "},
  };
  const std::size_t before = fake.requests().size();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path.toStdString());
    dialogs->warnings.clear();
    mode->onLoadHooksRequested(c.path);
    settle();
    EXPECT_EQ(dialogs->warnings.join('\n').left(c.warning.size()), c.warning);
    // An empty prefix matches any text, so the comparison above cannot catch an unexpected warning
    // for the empty list.
    EXPECT_EQ(dialogs->warnings.isEmpty(), c.warning.isEmpty());
    EXPECT_EQ(rows(), QStringList{"MainTree/first"});
    EXPECT_EQ(mode->hooksManager()->getHooks().size(), 1u);
  }
  // Status polls continue during the loop, so the total may grow, but only by as many requests as
  // there are 'S' ones.
  EXPECT_EQ(fake.requests().size() - before, requestsOf('S', before).size()) << "only polls went out";
}

TEST_F(MonitorHookFilesTest, SaveProblemsAreReported)
{
  mode->onSaveHooksRequested(dir.filePath("none.bthooks"));
  EXPECT_EQ(dialogs->warnings, QStringList{"Error reading file: No hooks present."});
  EXPECT_FALSE(QFile::exists(dir.filePath("none.bthooks")));

  connectExecutor();
  // A hook must exist, or the save would end at the "No hooks present." warning before trying to
  // write.
  configureHook(2, [](Hook& hook) { hook.mode = Hook::BREAKPOINT; });
  dialogs->warnings.clear();
  mode->onSaveHooksRequested(dir.filePath("no/such/folder/hooks.bthooks"));
  ASSERT_EQ(dialogs->warnings.size(), 1);
  EXPECT_TRUE(dialogs->warnings.first().startsWith("Error writing file: ")) << dialogs->warnings.first().toStdString();
}

// Hooks follow uids; when the file named another node, the user is told.
TEST_F(MonitorHookFilesTest, AHookOnANodeOfAnotherNameIsLoadedAndNamed)
{
  connectExecutor();
  // Uid 6 is "last" in MainTree, while the file calls it "grasp" in Pick.
  const QString path = write("other.bthooks", R"({"Hooks": [{"hook": {"desired_status": "SUCCESS", "enabled": true,
    "mode": 1, "once": false, "position": 0, "uid": 6}, "nodeName": "grasp", "treeName": "Pick"}]})");
  mode->onLoadHooksRequested(path);
  settle();
  // While connected, the row takes the name from the loaded tree and not from the file.
  EXPECT_EQ(rows(), QStringList{"MainTree/last"});
  EXPECT_EQ(dialogs->warnings,
            QStringList{"Hooks loaded: Some hooks of the file are now on nodes of other names:\nlast in MainTree "
                        "(grasp in Pick in the file)"});
}
}  // namespace
}  // namespace monitor_test
