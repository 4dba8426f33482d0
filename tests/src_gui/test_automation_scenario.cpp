/*
 * Drives a running program from outside, over the port it serves, and checks its answers and the
 * files on disk. A test puts its files in place, starts the program and hands the port to the
 * client; from then on each step is a JSON command with a JSON answer. Node ids link the steps: an
 * id found or returned by one command names the end of an edge in the next. Some effects arrive
 * after the answer, so those checks poll instead of reading once. Each test ends by quitting the
 * program.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "automation_client.h"
#include "running_program.h"
#include "served_tree.h"

namespace
{
using test_support::AutomationClient;
using test_support::RunningProgram;

using Edges = std::set<std::pair<qint64, qint64>>;

// Collects the edges as a set, so comparing two structures ignores the order in which the program
// lists its connections.
Edges edgesOf(const QJsonObject& structure)
{
  Edges edges;
  for (const QJsonValue& edge : structure.value("connections").toArray())
  {
    edges.emplace(edge["from"].toInteger(), edge["to"].toInteger());
  }
  return edges;
}

// Takes the first node of that model in the program's order; with none it gives -1, which callers
// assert against before using the id as the end of an edge.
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

// Sends one perform_edit and gives back its answer. The parameters come by value, so the action is
// added to a copy and the caller's object stays as it was.
QJsonObject edit(AutomationClient& client, const QString& action, QJsonObject params = {})
{
  params.insert("action", action);
  return client.result("perform_edit", params);
}

// A test tool drives the real program through an editing session over its automation port.
TEST(AutomationScenario, EditsATreeFileThroughTheAutomationPort)
{
  // Declared before the client, so at the end of the test, or after a failed assertion, the client
  // is destroyed first and the program after it.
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
  // The widgets inside the canvas's nodes are no windows.
  const QJsonArray windows = client.result("list_windows").value("windows").toArray();
  ASSERT_EQ(windows.size(), 1) << QJsonDocument(windows).toJson().toStdString();
  EXPECT_EQ(windows.at(0)["objectName"].toString(), "mainWindow");
  const QJsonObject untargeted = client.result("screenshot");
  EXPECT_EQ(QSize(untargeted.value("width").toInt(), untargeted.value("height").toInt()), QSize(1600, 800));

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
  // The index counts the steps now applied: if the three edits left it at 3, two undos bring it to
  // 1 and two redos back to 3.
  const int index = stack.value("index").toInt();
  edit(client, "undo");
  const QJsonObject undone = edit(client, "undo");
  EXPECT_EQ(undone.value("index").toInt(), index - 2);
  EXPECT_TRUE(undone.value("can_redo").toBool());
  // The added node itself is still there, since its own step is not undone, but without an edge it
  // does not show in this set.
  EXPECT_EQ(edgesOf(client.result("get_graph_structure")), edgesBefore);
  edit(client, "redo");
  const QJsonObject redone = edit(client, "redo");
  EXPECT_EQ(redone.value("index").toInt(), index);
  EXPECT_FALSE(redone.value("can_redo").toBool());

  EXPECT_TRUE(client.result("auto_arrange").value("success").toBool());
  // Arranging adds no undo step, so the count is still the one read before the undos.
  EXPECT_EQ(client.result("get_undo_stack").value("count"), stack.value("count"));
  EXPECT_TRUE(client.result("wait_idle").value("idle").toBool());

  const QJsonObject arranged = client.result("get_graph_structure");
  EXPECT_EQ(arranged.value("nodes").toArray().size(), nodesBefore + 1);
  EXPECT_EQ(edgesOf(arranged), edgesAfter);
  // The edits reach the tree itself once the canvas has written them back.
  bool written = false;
  // Up to 20 tries with 100 ms between them give the write-back about two seconds before the check
  // below fails.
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
  // The picture travels as Base64 text holding a PNG. Data that does not decode gives a null
  // image, which the next line catches before the sizes are compared.
  const QImage image = QImage::fromData(QByteArray::fromBase64(shot.value("screenshot").toString().toLatin1()), "PNG");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), shot.value("width").toInt());
  EXPECT_EQ(image.height(), shot.value("height").toInt());
  EXPECT_EQ(image.size(), QSize(1600, 800));

  // The answer comes while the program is still up; the exit code of 0 is then awaited separately,
  // to show that it ended normally.
  EXPECT_TRUE(client.result("quit").value("quitting").toBool());
  EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
}

// Creates the missing parent folders first, since opening a file for writing does not; true needs
// the whole content to be written, so a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& content)
{
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Gives empty bytes for a file that cannot be opened, so a caller that polls for some text sees it
// as not there yet and tries again.
QByteArray readFile(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the tree `name` of `file` holds a node of `model`; the canvas writes edits back late.
bool treeHolds(AutomationClient& client, const QString& name, const QString& file, const QString& model)
{
  // Returns at the first hit; a tree that lacks the model costs 20 rounds of 100 ms, about two
  // seconds, before the answer is false.
  for (int attempt = 0; attempt < 20; ++attempt)
  {
    const QJsonArray nodes = client.result("get_tree_nodes", {{"name", name}, {"file", file}}).value("nodes").toArray();
    if (std::any_of(nodes.begin(), nodes.end(), [&](const QJsonValue& node) { return node["model_name"] == model; }))
    {
      return true;
    }
    QTest::qWait(100);
  }
  return false;
}

// A project of two files is edited, saved with the panel's button, closed and read again.
TEST(AutomationScenario, SavesATwoFileProjectAndReadsItBack)
{
  RunningProgram program;
  const QString main = program.homePath("proj/main.xml");
  const QString helper = program.homePath("proj/lib/helper.xml");
  const QString project = program.homePath("proj/robot.btproj");
  // Main uses Helper as a subtree from another file, and the project's includes are paths relative
  // to the project's own folder.
  ASSERT_TRUE(writeFile(main, "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Main\"><Sequence><SubTree ID=\"Helper\"/>"
                              "</Sequence></BehaviorTree></root>"));
  ASSERT_TRUE(writeFile(helper, "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Helper\"><AlwaysFailure/></BehaviorTree>"
                                "</root>"));
  ASSERT_TRUE(writeFile(project, "<root BRNCR_format=\"4\" project_name=\"Robot\"><include path=\"lib/helper.xml\"/>"
                                 "<include path=\"main.xml\"/></root>"));
  const quint16 port = program.startServing();
  ASSERT_NE(port, 0) << program.errorOutput().toStdString();
  AutomationClient client;
  ASSERT_TRUE(client.open(port));

  const QJsonObject opened = client.result("open_file", {{"path", project}});
  EXPECT_EQ(opened.value("trees_loaded").toInt(), 2);
  EXPECT_EQ(opened.value("tree_names").toArray(), (QJsonArray{"Helper", "Main"}));
  // get_graph_structure is given no tree name, so Main has to be on the canvas before its nodes
  // are read and edited.
  client.result("show_tree", {{"name", "Main"}, {"file", main}});
  const qint64 sequence = idOfModel(client.result("get_graph_structure"), "Sequence");
  ASSERT_NE(sequence, -1);
  const qint64 added =
      edit(client, "add_node", {{"model_name", "AlwaysSuccess"}, {"x", 500.0}, {"y", 300.0}}).value("node_id").toInteger();
  edit(client, "connect_nodes", {{"from", sequence}, {"to", added}});
  // Saving must wait for the write-back: the click below could otherwise save Main without the new
  // node.
  ASSERT_TRUE(treeHolds(client, "Main", main, "AlwaysSuccess"));

  // Headless, the save dialog takes what it proposes: the project's own file, the edited file.
  // A click lands a moment after the command has answered.
  client.result("click", {{"target", "@name:buttonSave"}});
  EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(main).contains("AlwaysSuccess"); }, 10000));
  // The text is absent from the project file written above, so finding it shows that the program
  // has written the file anew and that it can now be read for the checks below.
  EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(project).contains("Description of Node Models"); }, 10000));
  const QByteArray saved = readFile(project);
  EXPECT_TRUE(saved.contains("<include path=\"lib/helper.xml\"/>\n    <include path=\"main.xml\"/>")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("project_name=\"Robot\"")) << saved.toStdString();

  // Nothing is unsaved any more: closing asks nothing, and the project reads back as saved.
  // The replay's panel has a "buttonClose" of its own: the path names the editor's.
  client.result("click", {{"target", "mainWindow/editorPanel/buttonClose"}});
  // Opening again has to wait for this: the counts and trees read below must come from the newly
  // read files, not from the project still open.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return client.result("get_project_info").value("tree_count").toInt() == 0; }, 10000));
  client.result("open_file", {{"path", project}});
  EXPECT_EQ(client.result("get_project_info").value("file_count").toInt(), 2);
  EXPECT_TRUE(treeHolds(client, "Main", main, "AlwaysSuccess"));
  EXPECT_TRUE(treeHolds(client, "Helper", helper, "AlwaysFailure"));
  EXPECT_FALSE(program.errorOutput().contains("Unsaved changes!"));

  EXPECT_TRUE(client.result("quit").value("quitting").toBool());
  EXPECT_EQ(program.waitForExit(), 0) << program.errorOutput().toStdString();
}

// Hovering a port editor inside a node reaches that editor through the canvas: its own error
// tool tip shows, once.
TEST(AutomationScenario, HoveringAPortEditorShowsItsOwnToolTip)
{
  test_support::ServedTree served;
  ASSERT_NO_FATAL_FAILURE(served.start(R"(<root BRNCR_format="4" main_tree_to_execute="Main"><BehaviorTree ID="Main"><Sequence>
      <Delay delay_msec="abc"><AlwaysSuccess/></Delay>
      <RetryUntilSuccessful num_attempts="x"><AlwaysSuccess/></RetryUntilSuccessful>
    </Sequence></BehaviorTree></root>)"));
  AutomationClient& client = served.client;

  // Each editor by the value it holds, and the tool tip its value's error gives.
  const std::map<QString, QString> tips{{"abc", "Value cannot be converted to unsigned int"},
                                        {"x", "Value cannot be converted to int"}};
  // A node's widgets are made once the canvas has drawn it.
  QJsonArray matches;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    matches = client.result("find", {{"query", "@class:PortEdit"}}).value("matches").toArray();
    return matches.size() == 2;
  }));
  std::map<QString, QString> editors;
  for (const QJsonValue& match : matches)
  {
    const QString path = match["path"].toString();
    editors[client.result("get_property", {{"target", path}, {"property", "text"}}).value("value").toString()] = path;
  }
  // Two editors with the same text would share one entry and fail here.
  ASSERT_EQ(editors.size(), 2u);
  // The second hover also shows that the first tool tip has gone, as a single visible one is
  // allowed each time.
  for (const QString& value : {QString("x"), QString("abc")})
  {
    EXPECT_TRUE(client.result("hover", {{"target", editors[value]}}).value("hovered").toBool());
    const QJsonArray shown =
        client.result("find", {{"query", "@class:PortEditErrorToolTip"}, {"visible_only", true}}).value("matches").toArray();
    ASSERT_EQ(shown.size(), 1) << value.toStdString() << ": " << QJsonDocument(shown).toJson().toStdString();
    EXPECT_EQ(client.result("get_property", {{"target", shown.at(0)["path"]}, {"property", "text"}}).value("value"),
              tips.at(value));
  }

  served.quit();
}
}  // namespace
