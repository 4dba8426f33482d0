/*
 * Checks the dialog that shows an existing and an incoming node model side by side as XML and asks
 * which one to keep. Widgets are looked up by object name and driven directly, and keepCurrent()
 * then reports the decision. Tests that depend on scroll ranges or window placement show the
 * dialog first. The others inspect it unshown and therefore ask isHidden(), which reflects an
 * explicit hide and not the unshown parent.
 */
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <vantu2/xml_writer.h>

#include <string>

#include "widgets/code_editor/qcode_editor.h"
#include "widgets/code_editor/qxml_highlighter.h"
#include "widgets/node_model_compare_dialog.h"
#include "named_child.h"

namespace
{
using vantu::NodeModel;

using test_support::child;

// Tall and wide enough to scroll both ways in a view of the dialog's size.
NodeModel makeModel(const std::string& name, int ports, const std::string& description)
{
  NodeModel model;
  model.name = name;
  model.type = BT::NodeType::ACTION;
  model.options = NodeModel::Editable;
  for (int i = 0; i < ports; ++i)
  {
    // The port count sets how many lines the XML has, and a long description makes those lines
    // wide.
    model.ports.push_back({"port_" + std::to_string(i), BT::PortDirection::INPUT, "", "int", description});
  }
  return model;
}

TEST(NodeModelCompareDialog, ShowsBothModelsAsReadOnlyXml)
{
  const NodeModel current = makeModel("MoveTo", 2, "current");
  const NodeModel incoming = makeModel("MoveTo", 3, "new");
  NodeModelCompareDialog dialog(current, incoming, nullptr);
  EXPECT_EQ(dialog.objectName(), "NodeModelCompareDialog");
  EXPECT_EQ(dialog.windowTitle(), "Overwriting Exisiting Model");
  // The default size holds only while no usable geometry is stored under the key that
  // GeometryIsStoredAndRestored uses.
  EXPECT_EQ(dialog.size(), QSize(967, 534));

  const std::pair<const char*, const NodeModel*> views[] = {{"textExisting", &current},
                                                             {"textOverwriting", &incoming}};
  for (const auto& [name, model] : views)
  {
    auto* view = child<QCodeEditor>(dialog, name);
    // The expected text comes from the writer itself, so this checks which model each view shows
    // and not the XML format.
    EXPECT_EQ(view->toPlainText().toStdString(), vantu::PrintXML(*model, true)) << name;
    EXPECT_TRUE(view->isReadOnly()) << name;
    EXPECT_EQ(view->wordWrapMode(), QTextOption::NoWrap) << name;
    EXPECT_NE(qobject_cast<QXMLHighlighter*>(view->highlighter()), nullptr) << name;
  }
  EXPECT_TRUE(child<QFrame>(dialog, "frameWarning")->isHidden());
  EXPECT_EQ(child<QLabel>(dialog, "labelWarning")->text(),
            "The model is used in the following trees. Overwriting will modify the nodes!");
  EXPECT_FALSE(child<QLabel>(dialog, "label_2")->pixmap().isNull());
  EXPECT_EQ(child<QDialogButtonBox>(dialog, "buttonBox")->standardButtons(),
            QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

TEST(NodeModelCompareDialog, ModelTheWriterRefusesShowsTheReason)
{
  NodeModel undefined = makeModel("Odd", 0, "");
  // Only the type is invalid. The dialog must still open, with the writer's message in place of
  // the XML in that view.
  undefined.type = BT::NodeType::UNDEFINED;
  NodeModelCompareDialog dialog(undefined, makeModel("Odd", 1, ""), nullptr);
  EXPECT_EQ(child<QCodeEditor>(dialog, "textExisting")->toPlainText(), "NodeType not recognized: Odd");
}

TEST(NodeModelCompareDialog, ChoiceDecidesKeepCurrent)
{
  const NodeModel model = makeModel("A", 1, "");
  {
    NodeModelCompareDialog dialog(model, model, nullptr);
    EXPECT_TRUE(child<QRadioButton>(dialog, "rbCurrent")->isChecked());
    EXPECT_FALSE(child<QLabel>(dialog, "labelRadio")->isHidden());
    EXPECT_TRUE(child<QLabel>(dialog, "labelOK")->isHidden());
    dialog.accept();
    EXPECT_TRUE(dialog.keepCurrent()) << "untouched, the current model stays";
  }
  {
    NodeModelCompareDialog dialog(model, model, nullptr);
    child<QRadioButton>(dialog, "rbLoad")->setChecked(true);
    EXPECT_FALSE(child<QRadioButton>(dialog, "rbCurrent")->isChecked()) << "one exclusive group";
    dialog.accept();
    EXPECT_FALSE(dialog.keepCurrent());
    // keepCurrent() follows the radio buttons even after accept(); the answer is not frozen when
    // the dialog closes.
    child<QRadioButton>(dialog, "rbCurrent")->setChecked(true);
    EXPECT_TRUE(dialog.keepCurrent());
  }
  NodeModelCompareDialog fresh(model, model, nullptr);
  EXPECT_TRUE(fresh.keepCurrent()) << "a new dialog starts with the current model";
}

TEST(NodeModelCompareDialog, WithoutChoiceOkOverwrites)
{
  const NodeModel model = makeModel("A", 1, "");
  NodeModelCompareDialog dialog(model, model, nullptr);
  // Without the radio buttons the default flips: keepCurrent() turns false, so a caller that
  // accepts the dialog overwrites the model.
  dialog.setRadioEnabled(false);
  EXPECT_TRUE(child<QRadioButton>(dialog, "rbCurrent")->isHidden());
  EXPECT_TRUE(child<QRadioButton>(dialog, "rbLoad")->isHidden());
  EXPECT_TRUE(child<QLabel>(dialog, "labelRadio")->isHidden());
  EXPECT_FALSE(child<QLabel>(dialog, "labelOK")->isHidden());
  EXPECT_FALSE(dialog.keepCurrent());
  EXPECT_FALSE(child<QLabel>(dialog, "label_3")->isHidden()) << "the views keep their captions";
}

TEST(NodeModelCompareDialog, WarningListsTreesAsPlainLines)
{
  const NodeModel model = makeModel("A", 1, "");
  NodeModelCompareDialog dialog(model, model, nullptr);
  auto* frame = child<QFrame>(dialog, "frameWarning");
  auto* trees = child<QTextBrowser>(dialog, "textWarning");

  dialog.setWarning("");
  EXPECT_TRUE(frame->isHidden());

  // Tree names come from files and may look like markup.
  const QString list = "main.xml/Main\nparts/<b>bold</b>.xml/Sub &amp; more";
  dialog.setWarning(list);
  EXPECT_FALSE(frame->isHidden());
  EXPECT_TRUE(trees->isReadOnly());
  // Read as markup, the tags would vanish and "&amp;" would become "&", so equality here proves
  // the text is taken literally. The newline splits it into two blocks, one per tree.
  EXPECT_EQ(trees->toPlainText(), list);
  EXPECT_EQ(trees->document()->blockCount(), 2);

  dialog.setWarning("");
  EXPECT_TRUE(frame->isHidden());
}

TEST(NodeModelCompareDialog, ViewsScrollTogetherBothWays)
{
  const std::string long_text(400, 'x');
  // The extra character makes the two texts differ while their scroll ranges stay nearly equal, so
  // either view can reach the positions set below.
  NodeModelCompareDialog dialog(makeModel("Big", 80, long_text), makeModel("Big", 80, long_text + "y"), nullptr);
  dialog.show();
  // Scroll ranges depend on the laid-out size, so the pending show and resize events have to be
  // handled before the scroll bars are read.
  QCoreApplication::processEvents();
  auto* left = child<QCodeEditor>(dialog, "textExisting");
  auto* right = child<QCodeEditor>(dialog, "textOverwriting");
  // setValue() clamps to the range. With a smaller maximum, the positions used below could not be
  // reached and the comparisons would mean nothing.
  ASSERT_GT(left->verticalScrollBar()->maximum(), 20);
  ASSERT_GT(left->horizontalScrollBar()->maximum(), 100);

  // Each axis is driven once from either side, with a different value the second time, so a link
  // that works in one direction only would fail.
  left->verticalScrollBar()->setValue(17);
  EXPECT_EQ(right->verticalScrollBar()->value(), 17);
  right->verticalScrollBar()->setValue(5);
  EXPECT_EQ(left->verticalScrollBar()->value(), 5);
  right->horizontalScrollBar()->setValue(90);
  EXPECT_EQ(left->horizontalScrollBar()->value(), 90);
  left->horizontalScrollBar()->setValue(30);
  EXPECT_EQ(right->horizontalScrollBar()->value(), 30);
}

TEST(NodeModelCompareDialog, ScrollingPastTheShorterViewSettles)
{
  NodeModelCompareDialog dialog(makeModel("A", 120, "d"), makeModel("A", 2, "d"), nullptr);
  dialog.show();
  QCoreApplication::processEvents();
  auto* left = child<QCodeEditor>(dialog, "textExisting");
  auto* right = child<QCodeEditor>(dialog, "textOverwriting");
  // With a maximum of 0 the right bar stays at 0 whatever it is given. An unchanged value emits no
  // valueChanged, so nothing is sent back to the left view.
  ASSERT_EQ(right->verticalScrollBar()->maximum(), 0);
  // The short view cannot follow; the pair settles without bouncing the long one back.
  left->verticalScrollBar()->setValue(left->verticalScrollBar()->maximum());
  EXPECT_EQ(left->verticalScrollBar()->value(), left->verticalScrollBar()->maximum());
  EXPECT_EQ(right->verticalScrollBar()->value(), 0);
}

TEST(NodeModelCompareDialog, GeometryIsStoredAndRestored)
{
  const QString key = "NodeModelCompareDialog::geometry";
  // A plain number is not something saveGeometry() could have produced, so the dialog has to
  // ignore it and keep its default size. Closing the dialog must then replace it with a byte
  // array.
  QSettings().setValue(key, 42);
  const NodeModel model = makeModel("A", 1, "");
  QRect placed;
  {
    NodeModelCompareDialog dialog(model, model, nullptr);
    EXPECT_EQ(dialog.size(), QSize(967, 534)) << "foreign data restores nothing";
    dialog.show();
    dialog.setGeometry(60, 70, 800, 500);
    // The geometry is read back instead of reusing 60, 70, 800, 500, because the platform may
    // adjust what was requested.
    placed = dialog.geometry();
    dialog.reject();
  }
  EXPECT_EQ(QSettings().value(key).typeId(), QMetaType::QByteArray);
  NodeModelCompareDialog again(model, model, nullptr);
  EXPECT_EQ(again.geometry(), placed);
}

}  // namespace
