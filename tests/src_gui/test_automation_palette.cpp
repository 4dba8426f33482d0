#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "served_tree.h"

namespace
{
using test_support::AutomationClient;
using test_support::ServedTree;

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

// The palette filtered down to one model of the first category: the rows are the five categories
// with that model second, under "Action"; a point in that row, in the palette's viewport.
const char* const kPaletteFilter = "mainWindow/modelsWidget/leFilter";
const char* const kPaletteRows = "mainWindow/modelsWidget/treeView/qt_scrollarea_viewport";
const QJsonObject kSecondRow{{"x", 70}, {"y", 23}};
// The canvas's viewport: the view's third plain widget, after the two scroll bar holders.
const char* const kCanvas = "mainWindow/graphicsView/QWidget[2]";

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
  ServedTree served;
  ASSERT_NO_FATAL_FAILURE(served.start(kTree));
  AutomationClient& client = served.client;
  const QString& file = served.file;
  const qint64 sequence = idOfModel(client.result("get_graph_structure"), "Sequence");
  ASSERT_NE(sequence, -1);

  // A double click on empty canvas opens the popup with the focus in its filter.
  client.result("double_click", {{"target", "@name:graphicsView"}, {"pos", QJsonObject{{"x", 12}, {"y", 12}}}});
  ASSERT_TRUE(client.result("is_visible", {{"target", "modelsPopupMenu"}}).value("visible").toBool())
    << served.program.errorOutput().toStdString();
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

  served.quit();
}
// A test tool drags a model from the palette onto the canvas, as a user does: the drag answers
// once the node is there, where it was dropped, with one undo step.
TEST(AutomationPalette, DraggingAModelOntoTheCanvasAddsItsNode)
{
  ServedTree served;
  ASSERT_NO_FATAL_FAILURE(served.start(kTree));
  AutomationClient& client = served.client;
  const int steps = client.result("get_undo_stack").value("count").toInt();
  const qsizetype nodes = client.result("get_graph_structure").value("nodes").toArray().size();
  client.result("type", {{"target", kPaletteFilter}, {"text", "AlwaysFailure"}});

  EXPECT_TRUE(client.result("drag", {{"from", kPaletteRows},
                                     {"from_pos", kSecondRow},
                                     {"to", kCanvas},
                                     {"to_pos", QJsonObject{{"x", 300}, {"y", 200}}}})
                  .value("dragged")
                  .toBool());
  const QJsonObject structure = client.result("get_graph_structure");
  const qint64 added = idOfModel(structure, "AlwaysFailure");
  ASSERT_NE(added, -1) << QJsonDocument(structure).toJson().toStdString();
  EXPECT_EQ(client.result("get_undo_stack").value("count").toInt(), steps + 1);
  EXPECT_EQ(structure.value("nodes").toArray().size(), nodes + 1);

  served.quit();
}

// A right click asks for the context menu, as the window system does after a right press; a
// headless program answers the menu itself and says so.
TEST(AutomationPalette, ARightClickAsksForTheContextMenu)
{
  ServedTree served;
  ASSERT_NO_FATAL_FAILURE(served.start(kTree));
  AutomationClient& client = served.client;
  client.result("type", {{"target", kPaletteFilter}, {"text", "AlwaysFailure"}});

  EXPECT_EQ(client.result("right_click", {{"target", kPaletteRows}, {"pos", kSecondRow}}),
            (QJsonObject{{"right_clicked", true}}));
  EXPECT_TRUE(eventually([&] { return served.program.logFile().contains(R"([headless] "" : "no entry chosen")"); }))
      << served.program.logFile().toStdString();

  served.quit();
}
}  // namespace
