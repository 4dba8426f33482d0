/*
 * Runs the program as a process with an automation port and checks both its answers and what the
 * log says about the port. One test sends commands through a client until quit ends the program;
 * the other occupies the port beforehand and lets the screenshot option end the run. The log is
 * read after the process has ended.
 */
#include <QHostAddress>
#include <QJsonArray>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "automation_client.h"
#include "running_program.h"

namespace
{
using test_support::AutomationClient;
using test_support::RunningProgram;

TEST(ProgramAutomation, ServesItsCommandsOnThePortUntilQuit)
{
  RunningProgram program;
  const quint16 port = program.startServing();
  ASSERT_NE(port, 0) << program.errorOutput().toStdString();

  AutomationClient client;
  ASSERT_TRUE(client.open(port));
  EXPECT_EQ(client.result("get_current_mode").value("mode").toString(), "Editor");
  const QJsonArray commands = client.result("list_custom_commands").value("commands").toArray();
  for (const char* name : {"get_project_info", "get_tree_names", "switch_mode", "show_tree", "set_port_layout"})
  {
    EXPECT_TRUE(commands.contains(QString(name))) << name;
  }

  EXPECT_TRUE(client.result("quit").value("quitting").toBool());
  EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();

  // Started after the window exists and before it is shown.
  const QStringList lines = program.logFile().split('\n');
  // Index of the first line that contains the text, or -1. Both returns must be qsizetype, or the
  // return type of the lambda could not be deduced.
  const auto lineOf = [&lines](const QString& text) {
    for (qsizetype i = 0; i < lines.size(); ++i)
    {
      if (lines.at(i).contains(text))
      {
        return i;
      }
    }
    return qsizetype{-1};
  };
  const qsizetype listening = lineOf(QString(" - Marionex server started on port %1").arg(port));
  // Fatal, because at(-1) below would be out of range.
  ASSERT_NE(listening, -1) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.at(listening).startsWith("Info: "));
  EXPECT_TRUE(lines.at(listening).endsWith(QString(" %1").arg(port)));
  EXPECT_GT(listening, lineOf("[STARTUP] MainWindow created"));
  EXPECT_LT(listening, lineOf("[STARTUP] Window shown"));
}

TEST(ProgramAutomation, PortInUseIsLoggedAndTheProgramRunsOn)
{
  QTcpServer occupant;
  // Port 0 lets the system choose a free one. The server lives until the test ends, so the port
  // stays taken for the whole run.
  ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
  const QString port = QString::number(occupant.serverPort());

  RunningProgram program;
  ASSERT_TRUE(program.start({"--nosplash", "--marionex-port", port, "--screenshot", program.homePath("s.png"),
                             "--delay", "0"}));
  // The failure to listen is no reason to stop: the run goes on to its screenshot and ends with 0.
  EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();

  const QString log = program.logFile();
  EXPECT_TRUE(log.contains(QString("Warning: ")) && log.contains(QString("Failed to start server on port %1: ").arg(port)))
      << log.toStdString();
  EXPECT_FALSE(log.contains("Marionex server started on port")) << log.toStdString();
}
}  // namespace
