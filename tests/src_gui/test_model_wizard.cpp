/*
 * Feeds XML snippets to ModelWizard and checks the form it builds and the node model it returns.
 * The number of child elements limits the node types on offer and picks the preselected one, and
 * attributes turn into ports whose direction can be chosen in a table. getNodeModel() reads the
 * form as it stands, so the tests change widgets first and ask for the model afterwards. Text
 * without a usable element gives a null model and a disabled Ok button.
 */
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/model_wizard.h"
#include "named_child.h"

namespace
{
using test_support::child;

// The type choices the wizard offers, in form order, and the checked one.
std::pair<std::vector<std::string>, std::string> typeChoices(ModelWizard& wizard)
{
  std::vector<std::string> shown;
  std::string checked;
  for (const char* name : {"radioControl", "radioDecorator", "radioAction", "radioCondition"})
  {
    auto* radio = child<QRadioButton>(wizard, name);
    // isHidden() tells whether the button itself was hidden. The wizard is never shown here, so
    // isVisible() would be false for all four.
    if (!radio->isHidden())
    {
      shown.push_back(radio->text().toStdString());
    }
    if (radio->isChecked())
    {
      checked = radio->text().toStdString();
    }
  }
  return {shown, checked};
}

// One snippet together with the choices, preselection, type and child range it must lead to.
struct ProposalCase
{
  const char* name;
  const char* xml;
  std::vector<std::string> shown;
  std::string checked;
  BT::NodeType type;
  vantu::Range children;
};

// Makes gtest print the short case name in its output in place of the raw bytes.
void PrintTo(const ProposalCase& c, std::ostream* os)
{
  *os << c.name;
}

class WizardProposal : public ::testing::TestWithParam<ProposalCase>
{
};

TEST_P(WizardProposal, TypeFollowsChildCount)
{
  const ProposalCase& c = GetParam();
  ModelWizard wizard(QString::fromUtf8(c.xml), nullptr);
  const auto [shown, checked] = typeChoices(wizard);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(checked, c.checked);

  const vantu::NodeModel::Ptr model = wizard.getNodeModel();
  // A null model must end the test here, as the checks below dereference it.
  ASSERT_TRUE(model);
  EXPECT_EQ(model->type, c.type);
  EXPECT_EQ(model->num_children, c.children);
  EXPECT_EQ(model->name, "Probe");
  EXPECT_EQ(model->options, vantu::NodeModel::Editable);
  EXPECT_TRUE(model->icon_name.empty());
}

// No child element offers Action and Condition with range 0 to 0, one offers Control and Decorator
// with Decorator preselected and range 1 to 1, and more leave only Control with 1 to unbounded.
// Text, comments and grandchildren do not count: the snippet with A, a comment, B holding C, and D
// has three children.
INSTANTIATE_TEST_SUITE_P(
    Cases, WizardProposal,
    ::testing::Values(
        ProposalCase{"leaf", "<Probe/>", {"Action", "Condition"}, "Action", BT::NodeType::ACTION, {0, 0}},
        ProposalCase{"leaf_with_text", "<Probe>some text</Probe>", {"Action", "Condition"}, "Action",
                     BT::NodeType::ACTION, {0, 0}},
        ProposalCase{"one_child", "<Probe><AlwaysSuccess/></Probe>", {"Control", "Decorator"}, "Decorator",
                     BT::NodeType::DECORATOR, {1, 1}},
        ProposalCase{"two_children", "<Probe><A/><B/></Probe>", {"Control"}, "Control", BT::NodeType::CONTROL,
                     {1, vantu::Range::Unbounded}},
        ProposalCase{"three_children_of_any_name", "<Probe>\n  <A/>\n  <!-- c -->\n  <B><C/></B>\n  <D/>\n</Probe>",
                     {"Control"}, "Control", BT::NodeType::CONTROL, {1, vantu::Range::Unbounded}},
        ProposalCase{"generic_element_named_by_id", "<Action ID=\"Probe\" name=\"x\"/>", {"Action", "Condition"},
                     "Action", BT::NodeType::ACTION, {0, 0}}),
    [](const ::testing::TestParamInfo<ProposalCase>& info) { return std::string(info.param.name); });

TEST(ModelWizard, AttributesBecomeInputPortsExceptReservedOnes)
{
  ModelWizard wizard(R"(<MoveTo name="go" ID="MoveTo" target="{goal}" _skipIf="x" __shared_blackboard="true" Name="n" speed="2"/>)",
                     nullptr);
  EXPECT_EQ(child<QLabel>(wizard, "labelNodeType")->text(), "MoveTo");
  auto* table = child<QTableWidget>(wizard, "tablePorts");
  // Seven attributes leave three rows: name, ID, _skipIf and __shared_blackboard are reserved,
  // while target, Name and speed become ports. Name stays because the comparison is
  // case-sensitive.
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
  // Each row holds its direction in a combo box placed in column 0; new ports start as Input.
  auto* direction = qobject_cast<QComboBox*>(table->cellWidget(0, 0));
  ASSERT_NE(direction, nullptr);
  EXPECT_EQ(direction->currentText(), "Input");
  EXPECT_EQ(direction->count(), 3);

  // The directions the user picks reach the model; names keep document order.
  qobject_cast<QComboBox*>(table->cellWidget(1, 0))->setCurrentText("In/Out");
  qobject_cast<QComboBox*>(table->cellWidget(2, 0))->setCurrentText("Output");
  // Overrides the preselected Action, so the model has to take its type from the form and not from
  // the XML alone.
  child<QRadioButton>(wizard, "radioCondition")->setChecked(true);

  const vantu::NodeModel::Ptr model = wizard.getNodeModel();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->name, "MoveTo");
  EXPECT_EQ(model->type, BT::NodeType::CONDITION);
  EXPECT_EQ(model->num_children, (vantu::Range{0, 0}));
  ASSERT_EQ(model->ports.size(), 3U);
  const std::vector<std::pair<std::string, BT::PortDirection>> expected = {
      {"target", BT::PortDirection::INPUT}, {"Name", BT::PortDirection::INOUT}, {"speed", BT::PortDirection::OUTPUT}};
  // Row 0 was left alone and keeps Input, while rows 1 and 2 carry the choices made above. The
  // snippet's values, such as 2 for speed, must not turn up as defaults.
  for (size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_EQ(model->ports[i].name, expected[i].first);
    EXPECT_EQ(model->ports[i].direction, expected[i].second);
    EXPECT_TRUE(model->ports[i].default_value.empty());
    EXPECT_TRUE(model->ports[i].type_id.empty());
    EXPECT_TRUE(model->ports[i].description.empty());
  }
}

TEST(ModelWizard, ElementWithoutAttributesHasNoPorts)
{
  ModelWizard wizard("<Wait/>", nullptr);
  EXPECT_EQ(child<QTableWidget>(wizard, "tablePorts")->rowCount(), 0);
  const vantu::NodeModel::Ptr model = wizard.getNodeModel();
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->ports.empty());
}

TEST(ModelWizard, NamesAndEntitiesAreDecodedFromUtf8)
{
  // The name has letters outside ASCII and the value contains entities; neither may stop the
  // parser, and the port name must come out unchanged.
  ModelWizard wizard("<Greife Größe=\"&lt;1&gt;\"/>", nullptr);
  const vantu::NodeModel::Ptr model = wizard.getNodeModel();
  ASSERT_TRUE(model);
  ASSERT_EQ(model->ports.size(), 1U);
  EXPECT_EQ(model->ports[0].name, "Größe");
}

TEST(ModelWizard, RefusesTextWithoutAnElement)
{
  // Four ways to have no usable element: empty text, no markup, an element that is never closed,
  // and a comment alone.
  for (const char* text : {"", "not xml at all", "<Open attr=\"1\">", "<!-- only a comment -->"})
  {
    ModelWizard wizard(QString::fromUtf8(text), nullptr);
    EXPECT_EQ(wizard.getNodeModel(), nullptr) << text;
    EXPECT_FALSE(child<QDialogButtonBox>(wizard, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled()) << text;
    EXPECT_TRUE(child<QWidget>(wizard, "widget")->isHidden()) << text;
    // The label still has to say something, since the rest of the form is hidden.
    EXPECT_FALSE(child<QLabel>(wizard, "labelNodeType")->text().isEmpty()) << text;
  }
}

TEST(ModelWizard, FormHasItsTitleAndSize)
{
  ModelWizard wizard("<A/>", nullptr);
  EXPECT_EQ(wizard.objectName(), "ModelWizard");
  EXPECT_EQ(wizard.windowTitle(), "Model Importer");
  EXPECT_EQ(wizard.size(), QSize(793, 496));
  auto* buttons = child<QDialogButtonBox>(wizard, "buttonBox");
  // Ok is the only standard button, so there is no Cancel to look for.
  EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok);
}

}  // namespace
