#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "automation_client.h"
#include "running_program.h"

namespace
{
using test_support::AutomationClient;
using test_support::RunningProgram;

using Edges = std::set<std::pair<qint64, qint64>>;

Edges edgesOf(const QJsonObject& structure)
{
  Edges edges;
  for (const QJsonValue& edge : structure.value("connections").toArray())
  {
    edges.emplace(edge["from"].toInteger(), edge["to"].toInteger());
  }
  return edges;
}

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

QJsonObject edit(AutomationClient& client, const QString& action, QJsonObject params = {})
{
  params.insert("action", action);
  return client.result("perform_edit", params);
}

// A test tool drives the real program through an editing session over its automation port.
TEST(AutomationScenario, EditsATreeFileThroughTheAutomationPort)
{
  RunningProgram program;
  const QString file = program.homePath("scenario.xml");
  ASSERT_TRUE(QFile::copy(VANTU_TEST_DATA_DIR "/automation/scenario.xml", file));
  const quint16 port = program.startServing();
  ASSERT_NE(port, 0) << program.errorOutput().toStdString();
  AutomationClient client;
  ASSERT_TRUE(client.open(port));

  const QJsonObject opened = client.result("open_file", {{"path", file}});
  EXPECT_EQ(opened.value("tree_names").toArray(), (QJsonArray{"Main", "Spare"}));
  EXPECT_EQ(client.result("show_tree", {{"name", "Main"}, {"file", file}}).value("tree_name").toString(), "Main");

  const QJsonObject before = client.result("get_graph_structure");
  const qint64 sequence = idOfModel(before, "Sequence");
  ASSERT_NE(sequence, -1) << QJsonDocument(before).toJson().toStdString();
  const qsizetype nodesBefore = before.value("nodes").toArray().size();
  const Edges edgesBefore = edgesOf(before);

  const qint64 added =
      edit(client, "add_node", {{"model_name", "AlwaysSuccess"}, {"x", 600.0}, {"y", 400.0}}).value("node_id").toInteger();
  EXPECT_EQ(edit(client, "connect_nodes", {{"from", sequence}, {"to", added}}).value("connection").toObject(),
            (QJsonObject{{"from", sequence}, {"to", added}}));
  EXPECT_EQ(edit(client, "set_node_attributes", {{"id", added}, {"attributes", QJsonObject{{"_description", "late"}}}})
                .value("modified")
                .toArray(),
            QJsonArray{"_description"});
  Edges edgesAfter = edgesBefore;
  edgesAfter.emplace(sequence, added);
  EXPECT_EQ(edgesOf(client.result("get_graph_structure")), edgesAfter);

  // Undoing the attribute and the connection takes the edge away; redoing both brings it back.
  const QJsonObject stack = client.result("get_undo_stack");
  const int index = stack.value("index").toInt();
  edit(client, "undo");
  const QJsonObject undone = edit(client, "undo");
  EXPECT_EQ(undone.value("index").toInt(), index - 2);
  EXPECT_TRUE(undone.value("can_redo").toBool());
  EXPECT_EQ(edgesOf(client.result("get_graph_structure")), edgesBefore);
  edit(client, "redo");
  const QJsonObject redone = edit(client, "redo");
  EXPECT_EQ(redone.value("index").toInt(), index);
  EXPECT_FALSE(redone.value("can_redo").toBool());

  EXPECT_TRUE(client.result("auto_arrange").value("success").toBool());
  EXPECT_EQ(client.result("get_undo_stack").value("count"), stack.value("count"));
  EXPECT_TRUE(client.result("wait_idle").value("idle").toBool());

  const QJsonObject arranged = client.result("get_graph_structure");
  EXPECT_EQ(arranged.value("nodes").toArray().size(), nodesBefore + 1);
  EXPECT_EQ(edgesOf(arranged), edgesAfter);
  // The edits reach the tree itself once the canvas has written them back.
  bool written = false;
  for (int attempt = 0; attempt < 20 && !written; ++attempt)
  {
    const QJsonArray nodes = client.result("get_tree_nodes", {{"name", "Main"}, {"file", file}}).value("nodes").toArray();
    written = std::any_of(nodes.begin(), nodes.end(),
                          [](const QJsonValue& node) { return node["model_name"].toString() == "AlwaysSuccess"; });
    if (!written)
    {
      QTest::qWait(100);
    }
  }
  EXPECT_TRUE(written);

  const QJsonObject shot = client.result("screenshot", {{"target", "@name:mainWindow"}});
  const QImage image = QImage::fromData(QByteArray::fromBase64(shot.value("screenshot").toString().toLatin1()), "PNG");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), shot.value("width").toInt());
  EXPECT_EQ(image.height(), shot.value("height").toInt());
  EXPECT_EQ(image.size(), QSize(1600, 800));

  EXPECT_TRUE(client.result("quit").value("quitting").toBool());
  EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
}
}  // namespace
