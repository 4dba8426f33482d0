/*
 * Sends the program's Marionex commands through a real client connection and checks both the JSON
 * answers and the window behind them. Each test starts with cleared settings, a new window and a
 * server of its own. Most tests put files straight into the window's data controller, send
 * commands by name with JSON parameters, and compare the answers with the known file content or
 * the window's state. Failed commands are checked for their exact message and for leaving the
 * window unchanged.
 */
#include <marionex/server.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSettings>

#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "automation_client.h"
#include "data_controller.h"
#include "mainwindow.h"
#include "message_capture.h"
#include "marionex_commands/register_marionex_commands.h"
#include "view_controller.h"
#include "widgets/graphics_widget.h"

namespace
{
using test_support::AutomationClient;

// Answers are compared with these strings while load stores absolute paths, so the data directory
// has to be given as an absolute path. The names matter too: first.xml sorts before second.xml,
// which decides lookups made without a file.
const QString kFirst = QStringLiteral(VANTU_TEST_DATA_DIR "/automation/first.xml");
const QString kSecond = QStringLiteral(VANTU_TEST_DATA_DIR "/automation/second.xml");

// The program's window with its commands on a server of its own and a client connected to it.
class ApplicationCommandsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Cleared before the window is built, so settings left by an earlier test cannot influence it.
    QSettings().clear();
    window = std::make_unique<MainWindow>();
    server = std::make_unique<marionex::Server>();
    // Port 0 lets the system pick a free port, which the client then asks the server for.
    ASSERT_TRUE(server->start(0));
    vantu2::registerMarionexCommands(*server, *window);
    ASSERT_TRUE(client.open(server->port()));
  }

  void TearDown() override
  {
    // The registered commands work on the window, so the server has to go before it.
    server.reset();
    window.reset();
  }

  // Reads a tree file into the project as the editor does, trees under the file's absolute path.
  void load(const QString& path)
  {
    DataController& data = window->dataController();
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* root = data.openXMLFile(path, doc);
    ASSERT_NE(root, nullptr) << path.toStdString();
    // The models are loaded before the trees that use them; a tree file for this helper needs a
    // TreeNodesModel section.
    ASSERT_TRUE(data.loadModelFromXML(root->FirstChildElement("TreeNodesModel"), false, true));
    DataController::TreeMap trees;
    ASSERT_TRUE(data.getTreesFromXml(root, trees));
    for (auto it = trees.cbegin(); it != trees.cend(); ++it)
    {
      // The file is part of the key, so trees named "Main" from two files can be stored side by
      // side.
      data.insertTree(TreeID{QFileInfo(path).absoluteFilePath(), it.key()}, it.value());
    }
  }

  std::unique_ptr<MainWindow> window;
  std::unique_ptr<marionex::Server> server;
  AutomationClient client;
};

// A server that logs shows the program's commands in the order of the program's command table.
TEST_F(ApplicationCommandsTest, CommandsAreRegisteredInTheirTableOrder)
{
  // This server is never started: registration alone produces the messages. Logging has to be on
  // before that.
  marionex::Server logging;
  logging.enableLogging(true);
  QStringList registered;
  {
    // The capture lives only in this block, so it has ended before the comparison below reports
    // anything.
    MessageCapture capture;
    vantu2::registerMarionexCommands(logging, *window);
    for (const MessageCapture::Message& message : MessageCapture::messages())
    {
      const QString prefix = "Marionex: Registered custom command: ";
      if (message.text.startsWith(prefix))
      {
        // What follows the prefix is the command name; quotes around it are dropped, so
        // "show_tree" in quotes becomes plain show_tree.
        registered << message.text.mid(prefix.size()).remove('"');
      }
    }
  }
  EXPECT_EQ(registered, (QStringList{"get_project_info", "get_tree_names", "get_node_models", "get_tree_info",
                                     "get_tree_nodes", "switch_mode", "get_current_mode", "open_file",
                                     "get_graph_structure", "get_node_details", "get_connection_endpoints",
                                     "get_selection", "get_undo_stack", "perform_edit", "set_port_layout",
                                     "auto_arrange", "show_tree"}));
}

TEST_F(ApplicationCommandsTest, EmptyProjectHasNoTreesOrFiles)
{
  EXPECT_EQ(client.result("get_project_info"), (QJsonObject{{"tree_count", 0}, {"file_count", 0}, {"format", "v4"}}));
  EXPECT_EQ(client.result("get_tree_names"), (QJsonObject{{"trees", QJsonArray()}, {"count", 0}}));
}

TEST_F(ApplicationCommandsTest, ProjectAndTreeQueriesDescribeTheLoadedFiles)
{
  load(kFirst);
  load(kSecond);

  EXPECT_EQ(client.result("get_project_info"), (QJsonObject{{"tree_count", 3}, {"file_count", 2}, {"format", "v4"}}));
  // The list is ordered by file first and by name within a file, so the two trees called "Main"
  // are not adjacent.
  const QJsonArray names{QJsonObject{{"name", "Main"}, {"file", kFirst}}, QJsonObject{{"name", "Other"}, {"file", kFirst}},
                         QJsonObject{{"name", "Main"}, {"file", kSecond}}};
  EXPECT_EQ(client.result("get_tree_names"), (QJsonObject{{"trees", names}, {"count", 3}}));

  // Without a file the tree of the path that sorts first answers.
  const QJsonObject firstMain{
      {"name", "Main"},
      {"file", kFirst},
      {"node_count", 5},
      {"node_counts",
       QJsonObject{{"actions", 1}, {"conditions", 1}, {"controls", 1}, {"decorators", 1}, {"subtrees", 1}}}};
  EXPECT_EQ(client.result("get_tree_info", {{"name", "Main"}}), firstMain);
  // Naming the file reaches the other "Main", which the lookup above passes over.
  const QJsonObject secondMain = client.result("get_tree_info", {{"name", "Main"}, {"file", kSecond}});
  EXPECT_EQ(secondMain.value("file").toString(), kSecond);
  EXPECT_EQ(secondMain.value("node_count").toInt(), 3);
  EXPECT_EQ(secondMain.value("node_counts").toObject().value("controls").toInt(), 1);
}

TEST_F(ApplicationCommandsTest, TreeNodesListPortValuesInTheTreeOrder)
{
  load(kFirst);
  // Shares the stored tree with the program, so the changes made to it further down show up in
  // later answers.
  const vantu::TreeInstance::Ptr tree = window->dataController().trees().at(TreeID{kFirst, "Main"});

  const QJsonObject result = client.result("get_tree_nodes", {{"name", "Main"}, {"file", kFirst}});
  const QJsonArray nodes = result.value("nodes").toArray();
  ASSERT_EQ(result.value("count").toInt(), 5);
  ASSERT_EQ(nodes.size(), 5);
  for (qsizetype i = 0; i < nodes.size(); ++i)
  {
    EXPECT_EQ(nodes.at(i)["uid"].toInteger(), static_cast<qint64>(tree->nodes.at(i)->uid)) << i;
  }
  // Compares the complete object: a node without port values still carries an empty "ports" object
  // rather than lacking the key.
  EXPECT_EQ(nodes.at(0).toObject(), (QJsonObject{{"instance_name", "steps"},
                                                 {"model_name", "Sequence"},
                                                 {"type", "Control"},
                                                 {"uid", static_cast<qint64>(tree->nodes.at(0)->uid)},
                                                 {"ports", QJsonObject()}}));
  const QJsonObject moveTo = nodes.at(2).toObject();
  EXPECT_EQ(moveTo.value("instance_name").toString(), "go");
  EXPECT_EQ(moveTo.value("model_name").toString(), "MoveTo");
  EXPECT_EQ(moveTo.value("type").toString(), "Action");
  // Values are reported as stored text: "{target}" stays unresolved and "2" stays a string.
  EXPECT_EQ(moveTo.value("ports").toObject(), (QJsonObject{{"goal", "{target}"}, {"speed", "2"}}));
  EXPECT_EQ(nodes.at(4)["type"].toString(), "SubTree");

  // Ports without a stored value are left out.
  const auto portsOfMoveTo = [this] {
    return client.result("get_tree_nodes", {{"name", "Main"}}).value("nodes").toArray().at(2)["ports"].toObject();
  };
  // Values belong to the model's ports by position. Cutting the list to one entry keeps goal and
  // loses speed, so the command has to cope with fewer values than ports.
  tree->nodes.at(2)->port_values.resize(1);
  EXPECT_EQ(portsOfMoveTo(), (QJsonObject{{"goal", "{target}"}}));
  tree->nodes.at(2)->port_values.clear();
  EXPECT_EQ(portsOfMoveTo(), QJsonObject());
}

TEST_F(ApplicationCommandsTest, NodeModelsAreFilteredByOriginAndWholeTypeName)
{
  load(kFirst);
  // Sorts the names, so the checks do not depend on the library's order, and confirms on the way
  // that "count" matches the list.
  const auto names = [](const QJsonObject& result) {
    QStringList list;
    for (const QJsonValue& model : result.value("models").toArray())
    {
      list.append(model["name"].toString());
    }
    EXPECT_EQ(result.value("count").toInt(), list.size());
    list.sort();
    return list;
  };
  // Taken after loading, so it covers the built-in models as well as those of the file.
  const qsizetype all = window->dataController().modelLibrary()->size();

  EXPECT_EQ(names(client.result("get_node_models")).size(), all);
  // The number 0 is not a JSON boolean, so it does not switch the built-in models off and the full
  // list comes back.
  EXPECT_EQ(names(client.result("get_node_models", {{"include_builtin", 0}})).size(), all);
  // The type is matched without regard to case: "action" finds models of type "Action".
  const QJsonObject own = client.result("get_node_models", {{"include_builtin", false}, {"type", "action"}});
  EXPECT_EQ(names(own), QStringList{"MoveTo"});
  EXPECT_EQ(own.value("models").toArray().at(0).toObject(),
            (QJsonObject{{"name", "MoveTo"},
                         {"type", "Action"},
                         {"builtin", false},
                         {"ports", QJsonArray{QJsonObject{{"name", "goal"}, {"direction", "Input"}},
                                              QJsonObject{{"name", "speed"}, {"direction", "Output"}}}}}));

  const QJsonObject subtrees = client.result("get_node_models", {{"type", "subtree"}});
  EXPECT_TRUE(names(subtrees).contains("SubTree"));
  for (const QJsonValue& model : subtrees.value("models").toArray())
  {
    EXPECT_EQ(model["type"].toString(), "SubTree");
  }
  // A part of a type name matches nothing, although "Sub" begins "SubTree".
  EXPECT_EQ(client.result("get_node_models", {{"type", "Sub"}}).value("count").toInt(), 0);
}

TEST_F(ApplicationCommandsTest, ModesSwitchByNameAndReplayStandsForTheLogReplay)
{
  EXPECT_EQ(client.result("get_current_mode"), (QJsonObject{{"mode", "Editor"}}));
  // The answer repeats the requested name "Replay", while the mode the window then reports is "Log
  // Replay".
  EXPECT_EQ(client.result("switch_mode", {{"mode", "Replay"}}), (QJsonObject{{"success", true}, {"mode", "Replay"}}));
  EXPECT_EQ(client.result("get_current_mode").value("mode").toString(), "Log Replay");
  client.result("switch_mode", {{"mode", "Monitor"}});
  // Asks the window itself, so the switch is confirmed independently of the command's answer.
  EXPECT_EQ(window->currentModeName(), "Monitor");
  client.result("switch_mode", {{"mode", "Log Replay"}});
  EXPECT_EQ(window->currentModeName(), "Log Replay");
}

TEST_F(ApplicationCommandsTest, PortLayoutIsStoredOnlyWhenItChanges)
{
  ViewController& views = window->viewController();
  // The test starts from whichever layout is active and derives the opposite one, so it does not
  // depend on the default.
  const bool horizontal = views.layout() == BtGraphics::PortLayout::Horizontal;
  const QString current = horizontal ? "Horizontal" : "Vertical";
  const QString other = horizontal ? "Vertical" : "Horizontal";
  // Removed so that its presence after the next command can only come from a write.
  QSettings().remove("Vantu2::PortLayout");

  client.result("set_port_layout", {{"layout", current}});
  EXPECT_FALSE(QSettings().contains("Vantu2::PortLayout"));

  EXPECT_EQ(client.result("set_port_layout", {{"layout", other}}), (QJsonObject{{"success", true}, {"layout", other}}));
  EXPECT_EQ(views.layout() == BtGraphics::PortLayout::Horizontal, !horizontal);
  // Horizontal is stored as 0 and Vertical as 1, so leaving a horizontal layout must store 1.
  EXPECT_EQ(QSettings().value("Vantu2::PortLayout").toInt(), horizontal ? 1 : 0);

  // Switching back shows that the change works in both directions and is stored again.
  client.result("set_port_layout", {{"layout", current}});
  EXPECT_EQ(views.layout() == BtGraphics::PortLayout::Horizontal, horizontal);
  EXPECT_EQ(QSettings().value("Vantu2::PortLayout").toInt(), horizontal ? 0 : 1);
}

TEST_F(ApplicationCommandsTest, ShowTreeOpensTheTreeOnceAndRaisesItAgain)
{
  load(kFirst);
  load(kSecond);
  ViewController& views = window->viewController();
  // Loading files fills the store without opening a canvas.
  ASSERT_EQ(views.currentGraphicsWidget(), nullptr);

  EXPECT_EQ(client.result("show_tree", {{"name", "Main"}, {"file", kSecond}}),
            (QJsonObject{{"success", true}, {"tree_name", "Main"}, {"file_path", kSecond}}));
  GraphicsWidget* second = views.currentGraphicsWidget();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->loadedTree(), (TreeID{kSecond, "Main"}));

  // Only first.xml has a tree called "Other", so no file is needed. Showing it also moves the
  // current canvas away from the one checked last.
  client.result("show_tree", {{"name", "Other"}});
  ASSERT_NE(views.currentGraphicsWidget(), nullptr);
  EXPECT_EQ(views.currentGraphicsWidget()->loadedTree(), (TreeID{kFirst, "Other"}));

  client.result("show_tree", {{"name", "Main"}, {"file", kSecond}});
  // The same pointer means the existing canvas was raised; a second canvas on the same tree would
  // fail here.
  EXPECT_EQ(views.currentGraphicsWidget(), second);
}

TEST_F(ApplicationCommandsTest, OpenFileSwitchesToTheEditorAndNamesTheFilesTrees)
{
  window->switchMode("Monitor");
  const QString previousDir = QDir::currentPath();
  // The server runs in this process, so the relative path in the request is resolved against the
  // directory set here. The old directory is restored before the results are checked, as later
  // tests share it.
  ASSERT_TRUE(QDir::setCurrent(QFileInfo(kFirst).absolutePath()));
  const QJsonObject result = client.result("open_file", {{"path", "first.xml"}});
  QDir::setCurrent(previousDir);

  // The relative "first.xml" comes back as the absolute path.
  EXPECT_EQ(result, (QJsonObject{{"success", true},
                                 {"path", kFirst},
                                 {"trees_loaded", 2},
                                 {"tree_names", QJsonArray{"Main", "Other"}}}));
  EXPECT_EQ(window->currentModeName(), "Editor");
  EXPECT_EQ(client.result("get_project_info").value("file_count").toInt(), 1);
}

TEST_F(ApplicationCommandsTest, FileThatCannotBeOpenedLeavesTheModeAsItWas)
{
  // Starts outside the editor, because a successful open_file switches to it and a wrong switch
  // would otherwise go unnoticed.
  window->switchMode("Log Replay");
  EXPECT_EQ(client.failure("open_file", {{"path", QDir::temp().filePath("no_such_tree_file.xml")}}),
            "Failed to load file");
  EXPECT_EQ(window->currentModeName(), "Log Replay");
}

TEST_F(ApplicationCommandsTest, FailuresCarryTheirTextAndChangeNothing)
{
  load(kFirst);
  QSettings().remove("Vantu2::PortLayout");
  // One failing request with the exact message expected for it.
  struct Case
  {
    const char* command;
    QJsonObject params;
    const char* message;
  };
  // A parameter that is absent, empty or of the wrong JSON type counts as missing: the number 5 as
  // a name gives the same text as no name. Tree, mode and layout names are case-sensitive, so
  // "main" and "replay" are refused. Only first.xml is loaded, so asking for "Main" in second.xml
  // finds nothing.
  const Case cases[] = {
      {"get_tree_info", {}, "Missing 'name' parameter"},
      {"get_tree_nodes", {{"name", 5}}, "Missing 'name' parameter"},
      {"show_tree", {{"name", ""}, {"file", kFirst}}, "Missing 'name' parameter"},
      {"get_tree_info", {{"name", "Nowhere"}}, "Tree 'Nowhere' not found"},
      {"get_tree_nodes", {{"name", "Main"}, {"file", kSecond}}, "Tree 'Main' not found"},
      {"show_tree", {{"name", "main"}}, "Tree 'main' not found"},
      {"switch_mode", {}, "Missing 'mode' parameter"},
      {"switch_mode", {{"mode", true}}, "Missing 'mode' parameter"},
      {"switch_mode", {{"mode", "replay"}}, "Invalid mode 'replay'. Use 'Editor', 'Monitor', or 'Replay'"},
      {"switch_mode", {{"mode", "Debugger"}}, "Invalid mode 'Debugger'. Use 'Editor', 'Monitor', or 'Replay'"},
      {"open_file", {}, "Missing 'path' parameter"},
      {"open_file", {{"path", QJsonArray{kSecond}}}, "Missing 'path' parameter"},
      {"set_port_layout", {}, "Missing 'layout' parameter"},
      {"set_port_layout", {{"layout", "horizontal"}}, "Invalid layout. Use 'Horizontal' or 'Vertical'"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.command) + " " + QJsonDocument(c.params).toJson(QJsonDocument::Compact).toStdString());
    const QJsonObject answer = client.request(c.command, c.params);
    // The default of true makes an answer without a "success" field fail as well.
    EXPECT_FALSE(answer.value("success").toBool(true));
    EXPECT_EQ(answer.value("error").toObject(), (QJsonObject{{"code", ""}, {"message", c.message}}));
  }
  // Checked once after all requests: none of them may have changed the mode, opened a canvas or
  // stored a layout.
  EXPECT_EQ(window->currentModeName(), "Editor");
  EXPECT_EQ(window->viewController().currentGraphicsWidget(), nullptr);
  EXPECT_FALSE(QSettings().contains("Vantu2::PortLayout"));
}
}  // namespace
