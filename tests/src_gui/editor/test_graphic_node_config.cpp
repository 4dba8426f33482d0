/*
 * Drives the node configuration dialog through its child widgets and checks what reaches the node.
 * A test builds a node, opens a GraphicNodeConfig on it, edits fields or clicks buttons, and where
 * the outcome matters ends the dialog with done(). Accepting writes the name, the attributes and,
 * for a SubTree, the port values and the model's ports; rejecting leaves the node as it was. No
 * dialog runs its own event loop, so widgets are read straight after a call, and events are
 * processed by hand where focus is checked.
 */
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

#include "editor/widgets/graphic_node_config.h"
#include "test_support.h"

namespace
{
using vantu::NodeAttribute;

vantu::NodeInstance::Ptr makeNode(BT::NodeType type, const std::vector<std::string>& ports = {})
{
  return std::make_shared<vantu::NodeInstance>(test_support::makeModel("Patrol", type, ports));
}

class NodeConfigTest : public ::testing::Test
{
protected:
  // The dialog stores its geometry in QSettings, which outlives a test, so clearing it keeps one
  // test from affecting the next.
  void TearDown() override { QSettings().clear(); }

  // The widgets are looked up by object name, so renaming one in the dialog breaks these helpers
  // at run time and not at compile time.
  static QTabWidget* tabs(const GraphicNodeConfig& dialog) { return dialog.findChild<QTabWidget*>("tabWidget"); }
  static QTableWidget* table(const GraphicNodeConfig& dialog) { return dialog.findChild<QTableWidget*>("tablePorts"); }
  static QString warning(const GraphicNodeConfig& dialog)
  {
    return dialog.findChild<QLabel*>("labelWarning")->text();
  }
  static bool okEnabled(const GraphicNodeConfig& dialog)
  {
    return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled();
  }
  static QPushButton* button(const GraphicNodeConfig& dialog, const char* name)
  {
    return dialog.findChild<QPushButton*>(name);
  }
  // The text field of a condition, found by its label.
  static QPlainTextEdit* condition(const GraphicNodeConfig& dialog, const QString& label)
  {
    for (const QLabel* caption : dialog.findChildren<QLabel*>())
    {
      if (caption->text() == label)
      {
        // The text field is taken to be the item right after its label in the same layout: with
        // the label at index 4, the field is item 5. This relies on the order in which the dialog
        // adds them. The cast gives null if another kind of widget stands there.
        const auto* layout = caption->parentWidget()->layout();
        const int at = layout->indexOf(caption);
        return qobject_cast<QPlainTextEdit*>(layout->itemAt(at + 1)->widget());
      }
    }
    return nullptr;
  }
};

TEST_F(NodeConfigTest, TabsFollowTheFormatAndTheNodeType)
{
  const auto action = makeNode(BT::NodeType::ACTION);
  GraphicNodeConfig v4(action, false, nullptr);
  EXPECT_EQ(tabs(v4)->currentWidget()->objectName(), "tabPre");
  // Tab 0 is hidden for an action and visible for the SubTree below, which also starts on a
  // different tab.
  EXPECT_FALSE(tabs(v4)->isTabVisible(0));
  v4.openTab(BtGraphics::ClickedArea::kPostConditions, 2);
  EXPECT_EQ(tabs(v4)->currentWidget()->objectName(), "tabPost");
  EXPECT_EQ(v4.findChild<QLabel*>("labelNodeType")->text(), "Action");
  EXPECT_EQ(v4.findChild<QLineEdit*>("lineEditInstanceName")->placeholderText(), "Patrol");

  // With true as the second argument, tabs 1 and 2 are hidden. Asking for the pre-conditions must
  // then leave the description tab current instead of bringing up a hidden page.
  GraphicNodeConfig v3(action, true, nullptr);
  EXPECT_EQ(tabs(v3)->currentWidget()->objectName(), "tabDescription");
  EXPECT_FALSE(tabs(v3)->isTabVisible(1));
  EXPECT_FALSE(tabs(v3)->isTabVisible(2));
  v3.openTab(BtGraphics::ClickedArea::kPreConditions, 0);
  EXPECT_EQ(tabs(v3)->currentWidget()->objectName(), "tabDescription");

  GraphicNodeConfig subtree(makeNode(BT::NodeType::SUBTREE), false, nullptr);
  EXPECT_EQ(tabs(subtree)->currentWidget()->objectName(), "tabRemap");
  EXPECT_TRUE(tabs(subtree)->isTabVisible(0));
}

TEST_F(NodeConfigTest, AcceptWritesNameConditionsAndDescription)
{
  const auto node = makeNode(BT::NodeType::ACTION);
  // The starting values cover a name to be cleared, a condition to be cleared and a description to
  // be replaced.
  node->instance_name = "patrol the hall";
  node->attributes[NodeAttribute::pre_skipIf] = "done";
  node->attributes[NodeAttribute::comment] = "old";
  GraphicNodeConfig dialog(node, false, nullptr);
  EXPECT_EQ(condition(dialog, "_skipIf")->toPlainText(), "done");
  dialog.findChild<QLineEdit*>("lineEditInstanceName")->clear();
  condition(dialog, "_skipIf")->clear();
  condition(dialog, "_onHalted")->setPlainText("{halted} = true");
  // The umlaut shows that the text is stored as UTF-8, where it takes the two bytes C3 BC.
  dialog.findChild<QPlainTextEdit*>("textDescription")->setPlainText("Dürfen");
  dialog.done(QDialog::Accepted);

  // An emptied name field falls back to the model's name, the same text that the field shows as
  // its placeholder.
  EXPECT_EQ(node->instance_name, "Patrol");
  // The cleared condition goes, the untouched empty ones do not appear.
  EXPECT_EQ(node->attributes, (std::map<NodeAttribute, std::string>{
                                {NodeAttribute::comment, "D\xc3\xbc" "rfen"},
                                {NodeAttribute::post_onHalted, "{halted} = true"}}));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(NodeConfigTest, CancelKeepsTheNodeAndStoresTheGeometry)
{
  const auto node = makeNode(BT::NodeType::SUBTREE, {"goal"});
  node->port_values = {"{target}"};
  // The model is copied separately because the node holds it by pointer: a copy of the node alone
  // would share any change made to the model, and the comparison below would miss it.
  const vantu::NodeInstance before = *node;
  const vantu::NodeModel modelBefore = *node->model;
  {
    GraphicNodeConfig dialog(node, false, nullptr);
    dialog.findChild<QLineEdit*>("lineEditInstanceName")->setText("changed");
    // The new row would add a port to the model and the edited cell would replace {target} if
    // rejecting wrote anything.
    button(dialog, "buttonAdd")->click();
    table(dialog)->item(0, 1)->setText("{elsewhere}");
    dialog.resize(500, 300);
    dialog.done(QDialog::Rejected);
  }
  EXPECT_EQ(node->instance_name, before.instance_name);
  EXPECT_EQ(node->port_values, before.port_values);
  EXPECT_TRUE(node->model->isSame(modelBefore));
  // The type tells a stored value from a missing key, which would give an invalid type. The
  // geometry is expected although the dialog was rejected.
  EXPECT_EQ(QSettings().value("GraphicNodeConfig::geometry").typeId(), QMetaType::QByteArray);
}

TEST_F(NodeConfigTest, PortNamesAreValidatedInTableOrder)
{
  GraphicNodeConfig dialog(makeNode(BT::NodeType::SUBTREE), false, nullptr);
  EXPECT_TRUE(okEnabled(dialog));
  // Two added rows start with the same name, so the table is invalid before anything is typed.
  // Renaming one of them clears the warning and enables OK again.
  button(dialog, "buttonAdd")->click();
  button(dialog, "buttonAdd")->click();
  EXPECT_EQ(warning(dialog), "Invalid port name: Duplicate");
  EXPECT_FALSE(okEnabled(dialog));
  table(dialog)->item(1, 0)->setText("speed");
  EXPECT_EQ(warning(dialog), "");
  EXPECT_TRUE(okEnabled(dialog));

  struct Case
  {
    QString first;
    QString second;
    QString message;
  };
  // Where both names are bad, the upper row decides the message: an empty name in row 0 is
  // reported before 1st in row 1, and _skipIf in row 0 before the empty name in row 1. In the
  // other two cases one name is good, and the bad one is found in either row.
  const QList<Case> cases{
    {"", "1st", "Invalid port name: Can not be empty."},
    {"ok", "1st", "Invalid port name: Must not start with digits."},
    {"_skipIf", "", "Invalid port name: Reserved value: the words \"name\" and \"ID\" should not be used."},
    {"a-b", "ok", "Invalid port name: Use only letters, digits and underscore."},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE((c.first + "," + c.second).toStdString());
    // Changing the cell text is enough to update the warning and the OK button; nothing has to be
    // accepted first.
    table(dialog)->item(0, 0)->setText(c.first);
    table(dialog)->item(1, 0)->setText(c.second);
    EXPECT_EQ(warning(dialog), c.message);
    EXPECT_FALSE(okEnabled(dialog));
  }
}

TEST_F(NodeConfigTest, OnlyAddedRemappingsCanBeRemoved)
{
  GraphicNodeConfig dialog(makeNode(BT::NodeType::SUBTREE, {"goal"}), false, nullptr);
  QTableWidget* ports = table(dialog);
  // Column 0 holds the port name and column 1 its value. A port that came with the model has a
  // fixed name, while an added row can be renamed.
  EXPECT_FALSE(ports->item(0, 0)->flags().testFlag(Qt::ItemIsEditable));
  EXPECT_EQ(ports->item(0, 0)->toolTip(), "Direction: Input");
  button(dialog, "buttonAdd")->click();
  EXPECT_TRUE(ports->item(1, 0)->flags().testFlag(Qt::ItemIsEditable));
  EXPECT_EQ(ports->item(1, 1)->text(), "{tree_port_name}");

  // The remove button follows the selection: row 0 comes from the model and disables it, row 1 was
  // added here and enables it.
  ports->selectRow(0);
  EXPECT_FALSE(button(dialog, "buttonRemove")->isEnabled());
  ports->selectRow(1);
  EXPECT_TRUE(button(dialog, "buttonRemove")->isEnabled());
  button(dialog, "buttonRemove")->click();
  EXPECT_EQ(ports->rowCount(), 1);
}

TEST_F(NodeConfigTest, AcceptGivesTheSubTreeModelTheTableRows)
{
  // One value short of the ports: the port is listed with an empty value.
  const auto node = makeNode(BT::NodeType::SUBTREE, {"goal", "speed"});
  // The default differs from the value {target}, so mixing up the two would show in the tool tip,
  // the value cell or the accepted model.
  node->model->ports[0].default_value = "home";
  node->port_values = {"{target}"};
  GraphicNodeConfig dialog(node, false, nullptr);
  QTableWidget* ports = table(dialog);
  ASSERT_EQ(ports->rowCount(), 2);
  EXPECT_EQ(ports->item(1, 1)->text(), "");
  EXPECT_EQ(ports->item(0, 1)->toolTip(), "Default: home");
  button(dialog, "buttonAdd")->click();
  ports->item(2, 0)->setText("mode");
  ports->item(2, 1)->setText("{fast}");
  // Fills the value that was missing for speed, so that the accepted list has one entry per row.
  ports->item(1, 1)->setText("2");
  dialog.done(QDialog::Accepted);

  // Row i becomes port i and value i. The added row gets the direction REMAP, whereas goal keeps
  // its direction and its default, which the name and value columns do not show.
  ASSERT_EQ(node->model->ports.size(), 3u);
  EXPECT_EQ(node->model->ports[0].name, "goal");
  EXPECT_EQ(node->model->ports[0].default_value, "home");
  EXPECT_EQ(node->model->ports[0].direction, BT::PortDirection::INPUT);
  EXPECT_EQ(node->model->ports[2].name, "mode");
  EXPECT_EQ(node->model->ports[2].direction, BT::PortDirection::REMAP);
  EXPECT_EQ(node->port_values, (std::vector<std::string>{"{target}", "2", "{fast}"}));
}

TEST_F(NodeConfigTest, DescriptionClickFocusesTheTextAtItsEnd)
{
  const auto node = makeNode(BT::NodeType::ACTION);
  node->attributes[NodeAttribute::comment] = "first line\nsecond";
  GraphicNodeConfig dialog(node, false, nullptr);
  dialog.show();
  dialog.openTab(BtGraphics::ClickedArea::kDescription, -1);
  // Pending events run before the focus is read, so that a focus change made through the event
  // queue has taken effect too.
  QApplication::processEvents();
  auto* text = dialog.findChild<QPlainTextEdit*>("textDescription");
  EXPECT_EQ(tabs(dialog)->currentWidget()->objectName(), "tabDescription");
  EXPECT_EQ(dialog.focusWidget(), text);
  // The line break counts as one character: 10 + 1 + 6 gives position 17.
  EXPECT_EQ(text->textCursor().position(), text->toPlainText().size());

  // A condition row by its index; past the last row nothing gets the focus.
  dialog.openTab(BtGraphics::ClickedArea::kPreConditions, 1);
  QApplication::processEvents();
  // Rows count from zero, so index 1 is the second condition.
  EXPECT_EQ(dialog.focusWidget(), condition(dialog, "_successIf"));
  // Created after the earlier openTab calls so that it records the last one alone. Index 7 still
  // switches the tab and emits the signal once, with a null pointer.
  QSignalSpy requests(&dialog, &GraphicNodeConfig::textWidgetFocusRequested);
  dialog.openTab(BtGraphics::ClickedArea::kPostConditions, 7);
  EXPECT_EQ(tabs(dialog)->currentWidget()->objectName(), "tabPost");
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests.first().at(0).value<QPlainTextEdit*>(), nullptr);
}
}  // namespace
