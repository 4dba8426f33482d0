#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "automation_client.h"
#include "running_program.h"

namespace test_support
{
// The real program serving its automation port with one tree file open and the file's tree
// "Main" on the canvas, and a test tool connected to it.
struct ServedTree
{
  // Call with ASSERT_NO_FATAL_FAILURE: a program that does not come up ends the test.
  void start(const QByteArray& xml)
  {
    file = program.homePath("tree.xml");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(xml);
    out.close();
    const quint16 port = program.startServing();
    ASSERT_NE(port, 0) << program.errorOutput().toStdString();
    ASSERT_TRUE(client.open(port));
    client.result("open_file", {{"path", file}});
    client.result("show_tree", {{"name", "Main"}, {"file", file}});
  }

  // Ends the program from the test tool, as it ends for a user; under the sanitizers anything
  // deleted twice or never fails the exit.
  void quit()
  {
    EXPECT_TRUE(client.result("quit").value("quitting").toBool());
    EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
  }

  RunningProgram program;
  AutomationClient client;
  QString file;
};
}  // namespace test_support
