/*
 * Loads a real log plug-in and checks it from the host's side. The first test casts the root
 * object to both interfaces and takes a log through its life: write, parse, clear, then a failed
 * parse. The second shows that plug-in and host each have their own format setting and uid
 * counter.
 */
#include <gtest/gtest.h>

#include <QPluginLoader>
#include <QTemporaryDir>

#include "log_parser.h"
#include "log_writer.h"
#include "vantu2/core.h"

using BT::NodeStatus;

namespace
{
// The loader keeps the instance for the life of the process, as the program's does.
QObject* PluginRoot()
{
  static QPluginLoader loader(VANTU_TEST_LOG_PLUGIN);
  QObject* root = loader.instance();
  // A fatal assertion cannot be used in a function that returns a value, so each test asserts the
  // pointer again before using it.
  EXPECT_NE(root, nullptr) << loader.errorString().toStdString();
  return root;
}
}  // namespace

TEST(LogPluginInterfaces, PluginAnswersToBothIdentifiersWithTheDefaults)
{
  QObject* root = PluginRoot();
  ASSERT_NE(root, nullptr);
  auto* parser = qobject_cast<LogParser*>(root);
  auto* writer = qobject_cast<LogWriter*>(root);
  ASSERT_NE(parser, nullptr);
  ASSERT_NE(writer, nullptr);
  // The identifiers are spelled out here, so changing them in the interface headers fails the test
  // even though the casts above would still work.
  EXPECT_TRUE(root->qt_metacast("com.pellomarrobotics.LogParser"));
  EXPECT_TRUE(root->qt_metacast("com.pellomarrobotics.LogWriter"));

  EXPECT_EQ(parser->name(), "TestLog");
  EXPECT_EQ(writer->name(), "TestLog");
  EXPECT_FALSE(parser->isVersion3());
  EXPECT_FALSE(writer->isVersion3());
  EXPECT_EQ(parser->getLogInfo(), nullptr) << "a new parser holds no log";
  EXPECT_TRUE(parser->getTreeXML().isEmpty());

  QTemporaryDir dir;
  const QString path = dir.filePath("run.testlog");
  ASSERT_TRUE(writer->startLogging(path, "<root/>", "1000"));
  writer->appendTransition(Microseconds{5}, NodeStatus::RUNNING, 3);
  writer->appendTransition(Microseconds{9}, NodeStatus::SUCCESS, 3);
  EXPECT_TRUE(writer->stopLogging()) << "the default stop succeeds";

  ASSERT_TRUE(parser->parse(path));
  const std::shared_ptr<vantu::LogInfo> parsed = parser->getLogInfo();
  ASSERT_NE(parsed, nullptr);
  // LogTransition lists time, uid, status, while appendTransition takes the status before the uid.
  EXPECT_EQ(parsed->transitions, (std::vector<vantu::LogTransition>{
                                   {Microseconds{5}, 3, NodeStatus::RUNNING},
                                   {Microseconds{9}, 3, NodeStatus::SUCCESS}}));
  EXPECT_EQ(parser->getTreeXML(), "<root/>");

  parser->clear();
  const std::shared_ptr<vantu::LogInfo> cleared = parser->getLogInfo();
  // After clear there is an empty log, not null as in a new parser, and it is a new object, so
  // holders of the old one are unaffected.
  ASSERT_NE(cleared, nullptr);
  EXPECT_NE(cleared, parsed);
  EXPECT_EQ(cleared->node_uids, nullptr);
  EXPECT_TRUE(cleared->transitions.empty());
  EXPECT_TRUE(cleared->snapshots.empty());
  EXPECT_TRUE(parser->getTreeXML().isEmpty());
  EXPECT_EQ(parsed->transitions.size(), 2u) << "a log taken before clear keeps its data";

  const auto failed = parser->parse(dir.filePath("missing.testlog"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Can't open file");
}

TEST(LogPluginInterfaces, PluginHasItsOwnCoreGlobals)
{
  QObject* root = PluginRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(vantu::BTFormat, BT::BRNCR_4);

  // Invoked by name through the meta object, so the plug-in's code runs and reaches the plug-in's
  // copy of the format.
  ASSERT_TRUE(QMetaObject::invokeMethod(root, "setCurrentFormat", Q_ARG(int, 3)));
  int plugin_format = 0;
  ASSERT_TRUE(QMetaObject::invokeMethod(root, "currentFormat", Q_RETURN_ARG(int, plugin_format)));
  EXPECT_EQ(plugin_format, 3);
  EXPECT_EQ(vantu::BTFormat, BT::BRNCR_4);

  // The plug-in's counter starts afresh and counting there leaves the host's alone.
  const vantu::UID host_before = vantu::GetUID();
  std::vector<uint> plugin_uids(2);
  for (uint& uid : plugin_uids)
  {
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "drawUid", Q_RETURN_ARG(uint, uid)));
  }
  // Holds only while nothing in this process has drawn a uid from the plug-in before.
  EXPECT_EQ(plugin_uids, (std::vector<uint>{1000, 1001}));
  // The next host draw follows host_before directly; a shared counter would have moved on by two
  // more.
  EXPECT_EQ(vantu::GetUID(), host_before + 1);
}
