#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "automation_client.h"
#include "running_program.h"

namespace
{
using test_support::AutomationClient;
using test_support::RunningProgram;

const QByteArray kTree = R"(<?xml version="1.0" encoding="UTF-8"?>
<root BRNCR_format="4" main_tree_to_execute="Main">
  <BehaviorTree ID="Main">
    <Sequence name="steps">
      <AlwaysSuccess/>
    </Sequence>
  </BehaviorTree>
</root>
)";

qint64 idOfModel(const QJsonObject& structure, const QString& model)
{
  for (const QJsonValue& node : structure.value("nodes").toArray())
  {
    if (node["model"].toString() == model)
    {
      return node["id"].toInteger();
    }
  }
  return -1;
}

bool eventually(const std::function<bool()>& done)
{
  for (int attempt = 0; attempt < 50; ++attempt)
  {
    if (done())
    {
      return true;
    }
    QTest::qWait(100);
  }
  return false;
}

// A test tool opens a tree, inserts a node through the insert-node popup, configures it, saves
// the file and finds all of it on disk; the program then ends cleanly.
TEST(AutomationPalette, InsertsAConfiguredNodeFromThePopupAndSavesIt)
{
  RunningProgram program;
  const QString file = program.homePath("palette.xml");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(kTree);
  }
  const quint16 port = program.startServing();
  ASSERT_NE(port, 0) << program.errorOutput().toStdString();
  AutomationClient client;
  ASSERT_TRUE(client.open(port));
  client.result("open_file", {{"path", file}});
  client.result("show_tree", {{"name", "Main"}, {"file", file}});
  const qint64 sequence = idOfModel(client.result("get_graph_structure"), "Sequence");
  ASSERT_NE(sequence, -1);

  // A double click on empty canvas opens the popup with the focus in its filter.
  client.result("double_click", {{"target", "@name:graphicsView"}, {"pos", QJsonObject{{"x", 12}, {"y", 12}}}});
  ASSERT_TRUE(client.result("is_visible", {{"target", "modelsPopupMenu"}}).value("visible").toBool())
    << program.errorOutput().toStdString();
  client.result("type", {{"target", "modelsPopupMenu/leFilter"}, {"text", "alwaysfail"}});
  client.result("key", {{"target", "modelsPopupMenu/leFilter"}, {"key", "Return"}});
  client.result("key", {{"target", "modelsPopupMenu/treeView"}, {"key", "Return"}});
  EXPECT_FALSE(client.result("is_visible", {{"target", "modelsPopupMenu"}}).value("visible").toBool());

  const QJsonObject structure = client.result("get_graph_structure");
  const qint64 added = idOfModel(structure, "AlwaysFailure");
  ASSERT_NE(added, -1) << QJsonDocument(structure).toJson().toStdString();
  client.result("perform_edit", {{"action", "connect_nodes"}, {"from", sequence}, {"to", added}});
  client.result("perform_edit", {{"action", "set_node_attributes"},
                                 {"id", added},
                                 {"attributes", QJsonObject{{"_description", "picked"}, {"_skipIf", "{done}"}}}});
  ASSERT_TRUE(eventually([&] {
    const QJsonArray nodes = client.result("get_tree_nodes", {{"name", "Main"}, {"file", file}}).value("nodes").toArray();
    return std::any_of(nodes.begin(), nodes.end(),
                       [](const QJsonValue& node) { return node["model_name"].toString() == "AlwaysFailure"; });
  }));

  client.result("key_sequence", {{"target", "@name:mainWindow"}, {"sequence", "Ctrl+S"}});
  QByteArray saved;
  EXPECT_TRUE(eventually([&] {
    QFile in(file);
    saved = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    return saved.contains("AlwaysFailure");
  })) << saved.constData();
  const QString text = QString::fromUtf8(saved).simplified();
  EXPECT_TRUE(text.contains(R"(<AlwaysFailure _skipIf="{done}" _description="picked"/>)") ||
              text.contains(R"(<AlwaysFailure _description="picked" _skipIf="{done}"/>)"))
    << saved.constData();

  EXPECT_TRUE(client.result("quit").value("quitting").toBool());
  // Under the sanitizers a popup, menu or action deleted twice or never fails the exit.
  EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
}
}  // namespace
