// The real program, driven over its automation server, monitoring a fake executor.
#include <QJsonArray>

#include <gtest/gtest.h>

#include <string>

#include "automation_client.h"
#include "fake_executor.h"
#include "running_program.h"

namespace
{
using test_support::AutomationClient;
using test_support::RunningProgram;

const std::string kTree = R"(<root BRNCR_format="4" main_tree_to_execute="MainTree">
 <BehaviorTree ID="MainTree">
  <Sequence name="main_seq" _uid="1">
   <AlwaysSuccess name="first" _uid="2"/>
   <AlwaysFailure name="last" _uid="3"/>
  </Sequence>
 </BehaviorTree>
</root>)";

QString textOf(AutomationClient& client, const char* name)
{
  return client.result("get_property", {{"target", QString("@name:%1").arg(name)}, {"property", "text"}})
    .value("value")
    .toString();
}

TEST(ProgramMonitor, ConnectsToAnExecutorShowsItsTreesAndLeavesItClean)
{
  FakeExecutor fake;
  fake.setTreeXml(kTree);
  fake.setStatusFrame(StatusFrame({{1, 1}, {2, 12}}));
  RunningProgram program;
  const quint16 port = program.startServing();
  ASSERT_NE(port, 0) << program.errorOutput().toStdString();
  AutomationClient client;
  ASSERT_TRUE(client.open(port));

  client.result("switch_mode", {{"mode", "Monitor"}});
  client.result("set_value", {{"target", "@name:lineEditHost"}, {"value", "127.0.0.1"}});
  client.result("set_value", {{"target", "@name:lineEditPort"}, {"value", QString::number(fake.port())}});
  client.result("click", {{"target", "@name:buttonConnect"}});
  ASSERT_TRUE(fake.waitForCount('S', 3));
  EXPECT_EQ(textOf(client, "labelConnectionStatus"), "Connected.");
  const QJsonArray trees = client.result("get_tree_names").value("trees").toArray();
  ASSERT_EQ(trees.size(), 1);
  EXPECT_EQ(trees.first().toObject().value("file").toString(),
            QString("tcp://127.0.0.1:%1/MainTree").arg(fake.port()));

  // Leaving the mode, as automation does it, ends the connection and drops the hooks there.
  client.result("switch_mode", {{"mode", "Editor"}});
  ASSERT_TRUE(fake.waitForCount('A', 1));
  EXPECT_EQ(client.result("get_tree_names").value("count").toInt(), 0);
  EXPECT_TRUE(client.result("quit").value("quitting").toBool());
  EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
}
}  // namespace
