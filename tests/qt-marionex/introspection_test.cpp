/*
 * Checks how live widgets are turned into JSON, first by calling UIIntrospector directly and then
 * through the commands that CommandExecutor runs. Each test builds a few widgets or a shared
 * fixture, asks for roles, properties, actions or trees, and compares the result with literal
 * values, often whole objects so that an extra key fails too. The introspector remembers entries
 * between calls, so two tests keep one instance over many reads on purpose. Hidden widgets are
 * left out by default, so a test either shows its window first or asks for invisible ones. The
 * last test compares the text written straight from widgets with Qt's own output.
 */
#include "command_test_helpers.h"
#include "fixture_windows.h"

#include <marionex/error_codes.h>
#include <marionex/introspector.h>

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDial>
#include <QDoubleSpinBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace marionex;

namespace
{

// A widget with properties of the types whose JSON form is worth pinning down.
class PropertyHolder : public QWidget
{
  Q_OBJECT
  Q_PROPERTY(QRect area READ area CONSTANT)
  Q_PROPERTY(QStringList tags READ tags CONSTANT)
  Q_PROPERTY(QRectF softArea READ softArea CONSTANT)
  Q_PROPERTY(int level READ level WRITE setLevel)
  Q_PROPERTY(short small READ small CONSTANT)
  Q_PROPERTY(QVariant anything READ anything WRITE setAnything)

public:
  // Four different numbers, so that a mix-up of x, y, width and height would show in the JSON.
  QRect area() const { return QRect(1, 2, 3, 4); }
  QStringList tags() const { return {"a", "b"}; }
  // Stands for the types that have no JSON form here: its value is expected to be null, unlike the
  // QRect above.
  QRectF softArea() const { return QRectF(0.5, 0.5, 1, 1); }
  int level() const { return level_; }
  // Changes the value without a signal, and the property declares no NOTIFY, so a reader learns of
  // a new level only by reading it again.
  void setLevel(int value) { level_ = value; }
  // An integer type other than int: it is expected as the text "7", not as a number.
  short small() const { return 7; }
  // Declared as QVariant, so the type of the value can differ from one read to the next while the
  // property stays the same.
  QVariant anything() const { return anything_; }
  void setAnything(const QVariant& value) { anything_ = value; }

signals:
  // The second parameter has no name on purpose: it must still be listed, with an empty name.
  void poked(int times, const QString&);

public slots:
  void poke() { emit poked(1, {}); }

private:
  int level_ = 3;
  QVariant anything_;
};

// The first entry of `entries` whose `key` holds `value`.
QJsonObject entryWhere(const QJsonArray& entries, const char* key, const QString& value)
{
  // Gives an empty object when nothing matches, so a failed lookup shows up in the caller's
  // comparison instead of needing a check of its own.
  for (const QJsonValue& entry : entries)
  {
    // A missing key reads as an empty string, so searching for an empty value would match the
    // first entry that lacks the key.
    if (entry.toObject().value(QLatin1String(key)).toString() == value)
    {
      return entry.toObject();
    }
  }
  return {};
}

QJsonObject findProperty(const QJsonArray& properties, const QString& name)
{
  return entryWhere(properties, "name", name);
}

// Keeps the order and gives one name per node, with an empty string for an unnamed one, so that a
// comparison also catches extra or reordered nodes.
QStringList namesOf(const QJsonArray& nodes)
{
  QStringList names;
  for (const QJsonValue& node : nodes)
  {
    names.append(node.toObject().value("objectName").toString());
  }
  return names;
}

// Looks at direct children only. A node without a "children" key counts as having none, and the
// result is then an empty object.
QJsonObject findChildNode(const QJsonObject& node, const QString& name)
{
  return entryWhere(node.value("children").toArray(), "objectName", name);
}

}  // namespace

// Many of these classes derive from one another or share a base, so the role depends on which
// class is tested first. QMenu is a window even with a parent, yet must come out as "menu".
TEST(Introspector, RolesFollowTheClassOrder)
{
  const UIIntrospector introspector;
  QWidget parent;
  // Functions rather than ready widgets, so each one is made just before its check. The parent
  // owns them all and keeps the plain ones from counting as windows.
  const QList<std::pair<std::function<QWidget*()>, QString>> cases{
      {[&] { return new QPushButton(&parent); }, "button"},
      {[&] { return new QRadioButton(&parent); }, "radio"},
      {[&] { return new QCheckBox(&parent); }, "checkbox"},
      {[&] { return new QToolButton(&parent); }, "button"},
      {[&] { return new QLineEdit(&parent); }, "textfield"},
      {[&] { return new QTextEdit(&parent); }, "textarea"},
      {[&] { return new QComboBox(&parent); }, "combobox"},
      {[&] { return new QDoubleSpinBox(&parent); }, "spinbox"},
      {[&] { return new QDateEdit(&parent); }, "spinbox"},
      {[&] { return new QScrollBar(&parent); }, "slider"},
      {[&] { return new QDial(&parent); }, "slider"},
      {[&] { return new QProgressBar(&parent); }, "progressbar"},
      {[&] { return new QLabel(&parent); }, "label"},
      {[&] { return new QListWidget(&parent); }, "list"},
      {[&] { return new QTreeWidget(&parent); }, "tree"},
      {[&] { return new QTableWidget(&parent); }, "table"},
      {[&] { return new QTabWidget(&parent); }, "tabwidget"},
      {[&] { return new QMenuBar(&parent); }, "menubar"},
      {[&] { return new QMenu(&parent); }, "menu"},
      {[&] { return new QToolBar(&parent); }, "toolbar"},
      {[&] { return new QStatusBar(&parent); }, "statusbar"},
      {[&] { return new QGroupBox(&parent); }, "group"},
      {[&] { return new QPlainTextEdit(&parent); }, "container"},
      {[&] { return new QWidget(&parent); }, "widget"},
  };
  for (const auto& [make, role] : cases)
  {
    QWidget* widget = make();
    EXPECT_EQ(introspector.inferWidgetRole(widget), role) << widget->metaObject()->className();
  }
  // Has a parent, so it is no window. The same plain QWidget without a child was "widget" in the
  // table above.
  auto* holder = new QWidget(&parent);
  new QWidget(holder);
  EXPECT_EQ(introspector.inferWidgetRole(holder), "container") << "a child widget makes a container";
  // A widget without a parent is a window in Qt even before it is shown.
  QWidget lonelyWindow;
  EXPECT_EQ(introspector.inferWidgetRole(&lonelyWindow), "window");
  QLabel topLevelLabel;
  EXPECT_EQ(introspector.inferWidgetRole(&topLevelLabel), "label") << "class tests come before the window test";
  EXPECT_EQ(introspector.inferWidgetRole(nullptr), "unknown");
}

TEST(Introspector, WidgetSpecificKeysDependOnTheClass)
{
  const UIIntrospector introspector;
  QPushButton plain("Go");
  // A push button is not checkable by default, so neither "checkable" nor "checked" may appear,
  // while the check box below has both.
  EXPECT_EQ(introspector.getWidgetSpecificProps(&plain), (QJsonObject{{"text", "Go"}}));
  QCheckBox check("On");
  EXPECT_EQ(introspector.getWidgetSpecificProps(&check),
            (QJsonObject{{"text", "On"}, {"checkable", true}, {"checked", false}}));
  QSpinBox spin;
  EXPECT_TRUE(introspector.getWidgetSpecificProps(&spin).isEmpty());
  QScrollBar bar;
  // Value, minimum and maximum all differ, so that swapped keys would be noticed.
  bar.setRange(2, 9);
  bar.setValue(4);
  EXPECT_EQ(introspector.getWidgetSpecificProps(&bar), (QJsonObject{{"value", 4}, {"minimum", 2}, {"maximum", 9}}));
  QComboBox combo;
  // Adding items to an empty combo box selects the first one, which is why index 0 and "x" are
  // expected without a call to select them.
  combo.addItems({"x", "y"});
  EXPECT_EQ(introspector.getWidgetSpecificProps(&combo),
            (QJsonObject{{"currentIndex", 0}, {"currentText", "x"}, {"count", 2}, {"items", QJsonArray{"x", "y"}}}));
  QGroupBox group("G");
  EXPECT_EQ(introspector.getWidgetSpecificProps(&group), (QJsonObject{{"title", "G"}}));
}

TEST(Introspector, TreeHonoursDepthVisibilityAndClassFilter)
{
  FixtureWindows windows;
  // Without this the whole tree would be empty, as hidden widgets are left out under the default
  // options.
  windows.main->show();
  const UIIntrospector introspector;

  UIIntrospector::TreeOptions options;
  // Depth counts the levels below the root: 0 gives the root alone, and the "children" key is then
  // absent, not an empty array.
  options.maxDepth = 0;
  const QJsonObject rootOnly = introspector.getTree(windows.main.get(), options);
  EXPECT_EQ(rootOnly.value("objectName").toString(), "MainWindow");
  EXPECT_FALSE(rootOnly.contains("children"));
  EXPECT_TRUE(rootOnly.contains("geometry"));
  EXPECT_FALSE(rootOnly.contains("properties"));

  // With 2, the window is level 0, centralwidget level 1 and its children level 2, where the tree
  // stops.
  options.maxDepth = 2;
  const QJsonObject twoLevels = introspector.getTree(windows.main.get(), options);
  QJsonObject central;
  // Looked up by name, since a main window can have other children beside its central widget.
  for (const QJsonValue& child : twoLevels.value("children").toArray())
  {
    if (child.toObject().value("objectName") == "centralwidget")
    {
      central = child.toObject();
    }
  }
  EXPECT_EQ(namesOf(central.value("children").toArray()), (QStringList{"frame", "optionsBox", "nameEdit"}));
  for (const QJsonValue& grandchild : central.value("children").toArray())
  {
    // Nodes at the depth limit carry no "children" key, whether or not they have widgets below
    // them.
    EXPECT_FALSE(grandchild.toObject().contains("children"));
  }

  // The settings dialog was never shown: it and its subtree are left out unless asked for.
  UIIntrospector::TreeOptions defaults;
  EXPECT_TRUE(introspector.getTree(windows.settingsDialog, defaults).isEmpty());
  defaults.includeInvisible = true;
  EXPECT_EQ(introspector.getTree(windows.settingsDialog, defaults).value("objectName").toString(), "settingsDialog");
}

// A widget that does not match is dropped and what matched below it moves up. One match is
// returned as itself, several are wrapped in an object that holds only "children", and none gives
// an empty object.
TEST(Introspector, ClassFilterHandsAWidgetsPlaceToWhatMatchedBelowIt)
{
  QDialog dialog;
  auto* frame = new QFrame(&dialog);
  auto* first = new QPushButton("one", frame);
  first->setObjectName("first");
  UIIntrospector::TreeOptions options;
  // The dialog is never shown, so without this the result would be empty whatever the filter says.
  options.includeInvisible = true;
  options.classFilter = QStringList{"QPushButton"};
  const UIIntrospector introspector;

  // Neither the dialog nor the frame matches, so the single button rises two levels and becomes
  // the root.
  EXPECT_EQ(introspector.getTree(&dialog, options).value("objectName").toString(), "first");

  // Sits directly in the dialog while "first" is inside the frame. Both end up side by side, in
  // the order of the dialog's children: the frame's match, then this button.
  auto* second = new QPushButton("two", &dialog);
  second->setObjectName("second");
  const QJsonObject both = introspector.getTree(&dialog, options);
  // The wrapper has no name, class or geometry, so it cannot be mistaken for a widget that
  // matched.
  EXPECT_EQ(both.keys(), QStringList{"children"});
  EXPECT_EQ(namesOf(both.value("children").toArray()), (QStringList{"first", "second"}));

  // Deleting a child also removes it from its parent, so the dialog does not delete it a second
  // time.
  delete first;
  delete second;
  EXPECT_TRUE(introspector.getTree(&dialog, options).isEmpty());
}

TEST(Introspector, PropertiesStartWithObjectNameAndConvertByType)
{
  PropertyHolder holder;
  const UIIntrospector introspector;
  const QJsonArray properties = introspector.listProperties(&holder);
  ASSERT_FALSE(properties.isEmpty());
  EXPECT_EQ(properties.first().toObject().value("name").toString(), "objectName");

  EXPECT_EQ(findProperty(properties, "area").value("value").toObject(),
            (QJsonObject{{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}));
  EXPECT_EQ(findProperty(properties, "tags").value("value").toArray(), (QJsonArray{"a", "b"}));
  // A missing entry would read as undefined, for which isNull() is false, so this also proves that
  // the property is listed.
  EXPECT_TRUE(findProperty(properties, "softArea").value("value").isNull());
  EXPECT_EQ(findProperty(properties, "small").value("value").toString(), "7") << "short comes out as text";
  // The whole entry is compared: an int stays a number, and "writable" is true because the
  // property has a WRITE function.
  EXPECT_EQ(findProperty(properties, "level"),
            (QJsonObject{{"name", "level"}, {"type", "int"}, {"readable", true}, {"writable", true}, {"value", 3}}));
}

// Entries are remembered between widgets and calls: each widget must still get its own value,
// also when more distinct values go round than are remembered.
TEST(Introspector, PropertyValuesStayTheWidgetsOwnAcrossManyAlikeWidgets)
{
  const UIIntrospector introspector;
  std::vector<std::unique_ptr<PropertyHolder>> holders;
  for (int i = 0; i < 20; ++i)
  {
    holders.push_back(std::make_unique<PropertyHolder>());
    // Levels run from 0 to 10 and start again, so there are eleven distinct values and some
    // holders share one: holders 0 and 11 both have level 0.
    holders.back()->setLevel(i % 11);
  }
  for (int round = 0; round < 2; ++round)
  {
    for (std::size_t i = 0; i < holders.size(); ++i)
    {
      // The expected value comes from the holder's own getter, so an entry remembered from another
      // holder would show as a wrong level.
      EXPECT_EQ(findProperty(introspector.listProperties(holders[i].get()), "level").value("value").toInt(),
                holders[i]->level())
          << "round " << round << ", holder " << i;
    }
    // Makes the second round differ: holder 5 must now give 42, while holder 16, which had the
    // same level 5 in the first round, must still give 5.
    holders[5]->setLevel(42);
  }
}

// A property whose values have once shown as null is not taken to stay null when it can hold
// values of any type; one of a type that always shows as null stays so.
TEST(Introspector, RememberedNullValuesFollowWhatAPropertyHoldsNow)
{
  // One instance for all cases, so what it remembered from one value is in place when the next is
  // read.
  const UIIntrospector remembering;
  PropertyHolder holder;
  // Null and non-null values take turns, and the non-null ones differ in type, so a remembered
  // null or a remembered type would give a wrong answer in the next case.
  const struct
  {
    QVariant held;
    QJsonValue shown;
  } cases[] = {
      {QVariant::fromValue(QRectF(1, 1, 2, 2)), QJsonValue::Null},
      {QString("now text"), "now text"},
      {QVariant::fromValue(QRectF(0, 0, 1, 1)), QJsonValue::Null},
      {5, 5},
      {QVariant(), QJsonValue::Null},
      {QStringList{"x"}, QJsonArray{"x"}},
  };
  for (const auto& c : cases)
  {
    holder.setAnything(c.held);
    const QJsonArray properties = remembering.listProperties(&holder);
    EXPECT_EQ(findProperty(properties, "anything").value("value"), c.shown) << c.held.typeName();
    // The fixed-type property is checked in every case as well, so that following the changing one
    // does not disturb it.
    EXPECT_TRUE(findProperty(properties, "softArea").value("value").isNull());
    // A new introspector has nothing remembered, so its full list is the reference for the one
    // that has.
    EXPECT_EQ(properties, UIIntrospector().listProperties(&holder)) << c.held.typeName();
  }
}

TEST(Introspector, ActionsListPublicSignalsAndSlotsThenQActions)
{
  PropertyHolder holder;
  auto* named = new QAction("Save", &holder);
  named->setObjectName("saveAction");
  auto* unnamed = new QAction("Open", &holder);
  // Only this action is checkable, so only its entry may carry "checked".
  unnamed->setCheckable(true);
  // Being a child object does not put an action in the widget's action list; addAction does, and
  // in this order.
  holder.addAction(named);
  holder.addAction(unnamed);

  const QJsonArray entries = UIIntrospector().listActions(&holder);
  // Stops the test before the lookups from the end of the array below, which need at least two
  // entries.
  ASSERT_GE(entries.size(), 4);
  EXPECT_EQ(entries.first().toObject().value("name").toString(), "destroyed") << "QObject's signals come first";

  QJsonObject poked;
  for (const QJsonValue& entry : entries)
  {
    // Qt normalizes signatures: the declared const QString& appears as QString, and spaces are
    // gone.
    if (entry.toObject().value("signature") == "poked(int,QString)")
    {
      poked = entry.toObject();
    }
  }
  EXPECT_EQ(poked.value("type").toString(), "signal");
  EXPECT_EQ(poked.value("parameters").toArray(),
            (QJsonArray{QJsonObject{{"name", "times"}, {"type", "int"}}, QJsonObject{{"name", ""}, {"type", "QString"}}}));

  const QJsonObject saveEntry = entries.at(entries.size() - 2).toObject();
  // Comparing the whole object also proves that "checked" is absent for an action that cannot be
  // checked.
  EXPECT_EQ(saveEntry, (QJsonObject{{"name", "saveAction"}, {"type", "qaction"}, {"text", "Save"}, {"enabled", true},
                                    {"checkable", false}}));
  const QJsonObject openEntry = entries.last().toObject();
  // This action has no object name, so its text serves as its name.
  EXPECT_EQ(openEntry.value("name").toString(), "Open");
  // Compared as a JSON value, since toBool() would also give false for a missing key.
  EXPECT_EQ(openEntry.value("checked"), QJsonValue(false));
}

TEST(IntrospectionCommands, GetTreeDefaultsToTheFirstVisibleWindow)
{
  FixtureWindows windows;
  windows.main->show();
  CommandExecutor executor;

  const QJsonObject tree = run(executor, "get_tree");
  EXPECT_EQ(tree.value("objectName").toString(), "MainWindow");
  // The window has children, yet its role is "window" and not "container".
  EXPECT_EQ(tree.value("role").toString(), "window");
  EXPECT_TRUE(tree.contains("geometry"));
  EXPECT_FALSE(tree.contains("properties"));
  EXPECT_TRUE(tree.contains("children"));

  // No error is reported for a root that cannot be found: the reply equals the default one in
  // full.
  EXPECT_EQ(run(executor, "get_tree", {{"root", "@name:nothing"}}), tree) << "an unknown root falls back";
  EXPECT_EQ(run(executor, "get_tree", {{"root", "@name:frame"}}).value("objectName").toString(), "frame");
  const QJsonObject noGeometry = run(executor, "get_tree", {{"root", "@name:frame"}, {"include_geometry", false}});
  EXPECT_FALSE(noGeometry.contains("geometry"));
  const QJsonObject withProperties = run(executor, "get_tree", {{"root", "@name:frame"}, {"include_properties", true}});
  EXPECT_FALSE(withProperties.value("properties").toArray().isEmpty());
}

TEST(IntrospectionCommands, GetTreeOfAllWindowsIgnoresRoot)
{
  FixtureWindows windows;
  windows.main->setWindowTitle("Main");
  windows.main->show();
  CommandExecutor executor;

  // The frame is given as root, but the tree checked below starts at MainWindow. Depth 0 applies
  // to each window's own tree.
  const QJsonObject all = run(executor, "get_tree", {{"all_windows", true}, {"depth", 0}, {"root", "@name:frame"}});
  // An assertion that stops the test, because first() below needs an entry.
  ASSERT_EQ(all.value("count").toInt(), 1) << "hidden dialogs are left out";
  const QJsonObject entry = all.value("windows").toArray().first().toObject();
  EXPECT_EQ(entry.value("windowTitle").toString(), "Main");
  EXPECT_EQ(entry.value("className").toString(), "QMainWindow");
  EXPECT_FALSE(entry.value("isModal").toBool());
  EXPECT_EQ(entry.value("tree").toObject().value("objectName").toString(), "MainWindow");
  EXPECT_FALSE(entry.value("tree").toObject().contains("children"));

  const QJsonObject withHidden = run(executor, "get_tree", {{"all_windows", true}, {"include_invisible", true}});
  EXPECT_GE(withHidden.value("count").toInt(), 2);
}

// Widgets shown in a view's scene sit below that view, after its own children and in the order the
// element finder counts them, so that every path the finder gives can be followed in the tree.
TEST(IntrospectionCommands, GetTreeListsSceneWidgetsBelowTheirView)
{
  CanvasWindow canvas;
  QWidget& window = canvas.window;
  QGraphicsScene& scene = canvas.scene;
  auto* upper = new QWidget;
  upper->setObjectName("node");
  auto* port = new QLineEdit(upper);
  port->setObjectName("port");
  auto* lower = new QWidget;
  lower->setObjectName("node");
  scene.addWidget(upper);
  // Added last but placed lower by its z value, so it counts before the other: this widget is
  // node[0] and the upper one node[1]. Without the z value the order of insertion would hide a
  // wrong sort.
  scene.addWidget(lower)->setZValue(-1);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  CommandExecutor executor;
  const QString path = executor.finder().pathFor(port);
  // The index in this path is what the tree's order is compared with below, so the test stops if
  // the finder counts differently.
  ASSERT_EQ(path, "canvasWindow/view/node[1]/port");

  // Run twice, once from the window down and once with the view as root, as scene widgets must
  // appear in both.
  for (const QJsonObject& params : {QJsonObject{}, QJsonObject{{"root", "@name:view"}}})
  {
    QJsonObject node = run(executor, "get_tree", params);
    // Only the first run starts at the window and has to step down to the view.
    if (node.value("objectName") == "canvasWindow")
    {
      node = findChildNode(node, "view");
    }
    ASSERT_EQ(node.value("objectName"), "view") << QJsonDocument(params).toJson().constData();
    const QJsonArray children = node.value("children").toArray();
    // At least one child of the view's own, then the two scene widgets. It also guards the
    // positions counted from the end.
    ASSERT_GE(children.size(), 3);
    EXPECT_EQ(namesOf(children).mid(children.size() - 2), QStringList({"node", "node"}));
    // The lower node is the one without the line edit, which tells apart two nodes with the same
    // name.
    EXPECT_FALSE(children.at(children.size() - 2).toObject().contains("children")) << "the lower node comes first";
    const QJsonArray ports = children.last().toObject().value("children").toArray();
    ASSERT_EQ(ports.size(), 1);
    EXPECT_EQ(ports.first().toObject().value("objectName"), "port");
    EXPECT_EQ(ports.first().toObject().value("role"), "textfield");
  }

  // A widget put into a scene has no parent widget, so Qt counts it among the top-level widgets.
  // It must still not be listed as a window of its own.
  const QJsonObject all = run(executor, "get_tree", {{"all_windows", true}, {"include_invisible", true}, {"depth", 0}});
  for (const QJsonValue& entry : all.value("windows").toArray())
  {
    EXPECT_NE(entry.toObject().value("tree").toObject().value("objectName"), "node") << "a scene widget is no window";
  }
}

TEST(IntrospectionCommands, TargetCommandsDescribeOrReportTheMissingWidget)
{
  FixtureWindows windows;
  windows.main->setWindowTitle("Main");
  windows.main->show();
  CommandExecutor executor;

  for (const char* command : {"describe", "list_properties", "get_actions"})
  {
    const QJsonObject missing = run(executor, command);
    // A missing parameter gives the same code as a widget that is not found; only the message
    // tells the two apart.
    EXPECT_EQ(errorCode(missing), errors::ElementNotFound) << command;
    EXPECT_EQ(errorMessage(missing), "Missing 'target' parameter") << command;
    EXPECT_EQ(errorMessage(run(executor, command, {{"target", "@name:ghost"}})), "No widget with objectName 'ghost'");
  }

  const QJsonObject window = run(executor, "describe", {{"target", "@name:MainWindow"}});
  EXPECT_EQ(window.value("windowTitle").toString(), "Main");
  EXPECT_TRUE(window.contains("focused"));
  EXPECT_TRUE(window.contains("globalPosition"));
  EXPECT_FALSE(window.contains("children"));
  const QJsonObject edit = run(executor, "describe", {{"target", "@name:nameEdit"}});
  // The title is given for the window above but not for a widget inside it.
  EXPECT_FALSE(edit.contains("windowTitle"));
  EXPECT_EQ(edit.value("accessibleName").toString(), "Name field");
  EXPECT_EQ(edit.value("placeholderText").toString(), "");

  // "objectName" is the first property in the list, so the first value must be the widget's own
  // name.
  EXPECT_EQ(run(executor, "list_properties", {{"target", "@name:nameEdit"}})
                .value("properties")
                .toArray()
                .first()
                .toObject()
                .value("value")
                .toString(),
            "nameEdit");
  EXPECT_FALSE(run(executor, "get_actions", {{"target", "@name:nameEdit"}}).value("actions").toArray().isEmpty());
}

#include "introspection_test.moc"

// The tree is written as text straight from the widgets; that text must be exactly what Qt writes
// for the same value, so that a client sees the reply it always saw, keys in the same order.
TEST(IntrospectionCommands, TreeTextIsWhatQtWritesForTheSameTree)
{
  FixtureWindows windows;
  // These texts hold what is easy to write wrongly: quotes, a backslash, control characters,
  // accented letters, and an emoji that QString stores as two UTF-16 units.
  windows.main->setWindowTitle(QString::fromUtf8("Main \"window\" é 😀"));
  windows.main->setToolTip("tab\there");
  windows.nameEdit->setText(QString::fromUtf8("naïve\\path\n"));
  windows.main->show();
  CommandExecutor executor;

  // Extra members that are merged into the reply's text. QJsonObject keeps its keys sorted, so
  // "type" has to be written at its sorted place among the reply's own keys, not simply in front
  // or at the end.
  const QJsonObject envelope{{"type", "response"}};
  // Covers all windows with properties and hidden widgets, a tree cut off by depth, the fallback
  // for an unknown root, and windows without children.
  for (const QJsonObject& params :
       {QJsonObject{{"all_windows", true}, {"include_properties", true}, {"include_invisible", true}},
        QJsonObject{{"root", "@name:frame"}, {"depth", 1}}, QJsonObject{{"root", "@name:nothing"}},
        QJsonObject{{"all_windows", true}, {"depth", 0}}})
  {
    const Response response = executor.execute(Command{"t1", "get_tree", params, {}});
    const QByteArray text = response.toJsonText(envelope).toUtf8();
    QJsonObject expected = response.toJson();
    expected.insert("type", "response");
    // Compared as bytes, so key order, escaping and number format all count, not just equal
    // content.
    EXPECT_EQ(text, QJsonDocument(expected).toJson(QJsonDocument::Compact)) << QJsonDocument(params).toJson().constData();
    // The command is run a second time here. Nothing changed in between, so the object read back
    // from the text must equal a direct result.
    EXPECT_EQ(response.resultObject(), executor.dispatch("get_tree", params));
  }

  const UIIntrospector introspector;
  UIIntrospector::TreeOptions filtered;
  // Neither class matches the main window, so the root is the wrapper with only "children", a form
  // the commands above do not produce.
  filtered.classFilter = QStringList{"QPushButton", "QLineEdit"};
  JsonWriter out;
  introspector.writeTree(out, windows.main.get(), filtered);
  const QJsonObject tree = QJsonDocument::fromJson(out.text().toUtf8()).object();
  // Text that cannot be parsed gives an empty object with no children, so this fails clearly
  // before the texts are compared.
  EXPECT_GE(tree.value("children").toArray().size(), 2);
  // Parsing and writing again sorts the keys and sets Qt's escaping, so the texts are equal only
  // if the writer already did both.
  EXPECT_EQ(out.text().toUtf8(), QJsonDocument(tree).toJson(QJsonDocument::Compact));
}
