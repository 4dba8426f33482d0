/*
 * Exercises the dialog that creates, edits, clones or merely displays a node model and its table
 * of ports. A dialog is built from a model library plus either a type text for a new model, or a
 * model name with a flag that asks for a clone. Edits to the name field and the table cells run a
 * validation that shows one message and enables OK only when that message is empty. getModel()
 * then builds the resulting model from the current widgets. The helpers imitate user input so that
 * the same signals fire.
 */
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/widgets/node_model_editor_dialog.h"
#include "named_child.h"

namespace
{
using vantu::NodeModel;
using vantu::PortModel;
using Library = std::shared_ptr<vantu::NodeModelLibrary>;

using test_support::child;

// The child range is left at its default, so tests that care about it set it themselves.
NodeModel::Ptr makeModel(const std::string& name, BT::NodeType type, std::vector<PortModel> ports = {})
{
  auto model = std::make_shared<NodeModel>();
  model->name = name;
  model->type = type;
  model->ports = std::move(ports);
  model->options = NodeModel::Editable;
  return model;
}

// Models are keyed by name, so a later model with the same name would replace an earlier one. The
// library shares the pointers and does not copy the models.
Library makeLibrary(const std::vector<NodeModel::Ptr>& models)
{
  auto library = std::make_shared<vantu::NodeModelLibrary>();
  for (const auto& model : models)
  {
    (*library)[model->name] = model;
  }
  return library;
}

// Foo carries every port field, a known and an unknown type, an icon and a remapping-free list.
Library standardLibrary()
{
  // The ports are chosen for their type column: "int" is an entry of the type list,
  // "geometry::Pose" is not, and the empty type maps to the empty first entry. Every call builds
  // new models, so tests cannot affect one another through them.
  auto foo = makeModel("Foo", BT::NodeType::ACTION,
                       {{"goal", BT::PortDirection::INPUT, "1", "int", "where to go"},
                        {"pose", BT::PortDirection::OUTPUT, "", "geometry::Pose", "reached pose"},
                        {"mode", BT::PortDirection::INOUT, "fast", "", ""}});
  foo->icon_name = "robot.svg";
  return makeLibrary({foo, makeModel("Cond", BT::NodeType::CONDITION), makeModel("Ctrl", BT::NodeType::CONTROL),
                      makeModel("Deco", BT::NodeType::DECORATOR)});
}

QLineEdit* nameEdit(NodeModelEditorDialog& dialog)
{
  return child<QLineEdit>(dialog, "lineeditName");
}

QTableWidget* table(NodeModelEditorDialog& dialog)
{
  return child<QTableWidget>(dialog, "tablePorts");
}

QPushButton* okButton(NodeModelEditorDialog& dialog)
{
  return child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
}

QString warning(NodeModelEditorDialog& dialog)
{
  return child<QLabel>(dialog, "labelWarning")->text();
}

// What the user does: typing in the name field raises textEdited, editing a cell cellChanged.
void typeName(NodeModelEditorDialog& dialog, const QString& text)
{
  QLineEdit* edit = nameEdit(dialog);
  // setText() does not emit textEdited, so the signal is raised by hand. The text has to be in
  // place first, because the validation may read it from the field.
  edit->setText(text);
  emit edit->textEdited(text);
}

void addPortNamed(NodeModelEditorDialog& dialog, const QString& name)
{
  child<QPushButton>(dialog, "buttonAdd")->click();
  QTableWidget* ports = table(dialog);
  // Relies on the add button appending its row at the end. Setting the item's text raises
  // cellChanged, which runs the validation as a finished cell edit would.
  ports->item(ports->rowCount() - 1, 0)->setText(name);
}

QComboBox* comboAt(NodeModelEditorDialog& dialog, int row, int column)
{
  // Gives null when the cell holds no widget or one of another kind, for example after the dialog
  // was made read-only.
  return qobject_cast<QComboBox*>(table(dialog)->cellWidget(row, column));
}

// A null typed_name leaves the name field as the dialog opened it, while "" types an empty name.
// An empty expected text means that the input is valid and OK is enabled.
struct ValidationCase
{
  const char* name;
  const char* editing;  // null: a new model
  const char* typed_name;
  std::vector<const char*> ports;
  const char* expected;
};

// GoogleTest finds this overload by argument lookup and prints the case name on failure instead of
// the raw bytes of the struct.
void PrintTo(const ValidationCase& c, std::ostream* os)
{
  *os << c.name;
}

class EditorValidation : public ::testing::TestWithParam<ValidationCase>
{
};

TEST_P(EditorValidation, ShowsFirstProblemAndGatesOk)
{
  const ValidationCase& c = GetParam();
  Library library = standardLibrary();
  std::unique_ptr<NodeModelEditorDialog> dialog =
      c.editing ? std::make_unique<NodeModelEditorDialog>(library, c.editing, false, nullptr)
                : std::make_unique<NodeModelEditorDialog>(library, "Action", nullptr);
  // The name goes in before the ports, and every step validates again. The message checked at the
  // end therefore reflects the complete input and not the state after the first edit.
  if (c.typed_name)
  {
    typeName(*dialog, QString::fromUtf8(c.typed_name));
  }
  for (const char* port : c.ports)
  {
    addPortNamed(*dialog, QString::fromUtf8(port));
  }
  const QString expected = QString::fromUtf8(c.expected);
  EXPECT_EQ(warning(*dialog), expected);
  EXPECT_EQ(okButton(*dialog)->isEnabled(), expected.isEmpty());
}

const char* const kReserved = "Reserved value: the words \"name\" and \"ID\" should not be used.";

// Problems with the model name come before port problems, and ports are checked from the top row
// down. With "ok", "9lives", "my value", "ok" the message is about the leading digit in row 1: the
// repeated name counts against the later "ok" in row 3, not against row 0. A model name may start
// with a digit, as "3DPose" shows, but a port name may not. "a" and "A" are different ports. The
// case names become test names, so they must be unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorValidation,
    ::testing::Values(
        ValidationCase{"new_model_starts_empty", nullptr, nullptr, {}, "Model name can not be empty"},
        ValidationCase{"root_is_forbidden", nullptr, "Root", {}, "The name 'Root' is forbidden"},
        ValidationCase{"blank_in_name", nullptr, "Move To", {},
                       "Invalid model name: use only letters, digits and underscores."},
        ValidationCase{"name_not_trimmed", nullptr, " Move", {},
                       "Invalid model name: use only letters, digits and underscores."},
        ValidationCase{"valid_new_model", nullptr, "3DPose", {"a", "A", "_fullpath"}, ""},
        ValidationCase{"taken_by_other_model", nullptr, "Cond", {}, "The model name already exists."},
        ValidationCase{"own_name_is_no_clash", "Foo", nullptr, {}, ""},
        ValidationCase{"renamed_onto_other_model", "Foo", "Deco", {}, "The model name already exists."},
        ValidationCase{"model_error_hides_port_errors", nullptr, "", {"x", "x"}, "Model name can not be empty"},
        ValidationCase{"clash_hides_port_errors", nullptr, "Ctrl", {"9"}, "The model name already exists."},
        ValidationCase{"duplicate_ports", nullptr, "Fresh", {"a", "b", "a"}, "Invalid port name: Duplicate"},
        ValidationCase{"duplicate_of_existing_port", "Foo", nullptr, {"goal"}, "Invalid port name: Duplicate"},
        ValidationCase{"empty_port_name", nullptr, "Fresh", {""}, "Invalid port name: Can not be empty."},
                ValidationCase{"first_bad_row_reported", nullptr, "Fresh", {"ok", "9lives", "my value", "ok"},
                       "Invalid port name: Must not start with digits."}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

TEST(NodeModelEditorDialog, ReservedPortNameMessageIsPrefixed)
{
  NodeModelEditorDialog dialog(standardLibrary(), "Action", nullptr);
  typeName(dialog, "Fresh");
  // A reserved word is refused as a port name even though its characters are all allowed.
  addPortNamed(dialog, "ID");
  EXPECT_EQ(warning(dialog), QString("Invalid port name: ") + kReserved);
  EXPECT_FALSE(okButton(dialog)->isEnabled());

  // Mending the cell clears the message at once.
  table(dialog)->item(0, 0)->setText("identifier");
  EXPECT_EQ(warning(dialog), "");
  EXPECT_TRUE(okButton(dialog)->isEnabled());
}

TEST(NodeModelEditorDialog, ProgrammaticNameChangeIsNotValidated)
{
  NodeModelEditorDialog dialog(standardLibrary(), "Action", nullptr);
  // setText() raises textChanged but not textEdited, so the message from opening the dialog stays
  // although the field now holds a valid name.
  nameEdit(dialog)->setText("Fresh");
  EXPECT_EQ(warning(dialog), "Model name can not be empty");
}

// The source has to be one of the names in library, because the dialog looks it up there to clone
// it.
struct CloneCase
{
  const char* name;
  std::vector<const char*> library;
  const char* source;
  const char* expected;
};

void PrintTo(const CloneCase& c, std::ostream* os)
{
  *os << c.name;
}

class EditorClone : public ::testing::TestWithParam<CloneCase>
{
};

TEST_P(EditorClone, ProposesFirstFreeName)
{
  const CloneCase& c = GetParam();
  std::vector<NodeModel::Ptr> models;
  for (const char* name : c.library)
  {
    models.push_back(makeModel(name, BT::NodeType::CONTROL));
  }
  // The third argument asks for a clone. The proposed name must be valid at once, so OK is enabled
  // without any typing.
  NodeModelEditorDialog dialog(makeLibrary(models), c.source, true, nullptr);
  EXPECT_EQ(nameEdit(dialog)->text(), c.expected);
  EXPECT_EQ(warning(dialog), "");
  EXPECT_TRUE(okButton(dialog)->isEnabled());

  // A clone may take any type; the copy's name then clashes if typed back.
  auto* entries = qobject_cast<QStandardItemModel*>(child<QComboBox>(dialog, "comboType")->model());
  for (int i = 0; i < entries->rowCount(); ++i)
  {
    EXPECT_TRUE(entries->item(i)->isEnabled()) << i;
  }
  // Unlike when editing, the source's own name counts as taken here, because the clone is to stand
  // beside the source in the library.
  typeName(dialog, c.source);
  EXPECT_EQ(warning(dialog), "The model name already exists.");
}

// The first proposal is the name plus "_copy"; after that a number is added, starting at 1, and
// the lowest free one wins. With Foo, Foo_copy and Foo_copy_2 taken, the result is Foo_copy_1. An
// existing "_copy" ending is not recognised as such, so Foo_copy gives Foo_copy_copy.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorClone,
    ::testing::Values(CloneCase{"first_copy", {"Bar"}, "Bar", "Bar_copy"},
                      CloneCase{"numbered_after_copies", {"Foo", "Foo_copy", "Foo_copy_1"}, "Foo", "Foo_copy_2"},
                      CloneCase{"gap_is_filled", {"Foo", "Foo_copy", "Foo_copy_2"}, "Foo", "Foo_copy_1"},
                      CloneCase{"copy_of_a_copy", {"Foo_copy"}, "Foo_copy", "Foo_copy_copy"}),
    [](const ::testing::TestParamInfo<CloneCase>& info) { return std::string(info.param.name); });

TEST(NodeModelEditorDialog, CloneCarriesPortsTypeAndIcon)
{
  NodeModelEditorDialog dialog(standardLibrary(), "Foo", true, nullptr);
  const NodeModel model = dialog.getModel();
  EXPECT_EQ(model.name, "Foo_copy");
  EXPECT_EQ(model.type, BT::NodeType::ACTION);
  EXPECT_EQ(model.icon_name, "robot.svg");
  EXPECT_EQ(model.ports.size(), 3U);
}

TEST(NodeModelEditorDialog, EditingLocksTheType)
{
  // Editing may change the type only between Action and Condition, neither of which takes
  // children. Control and Decorator have their own child ranges, so they stay fixed.
  struct LockCase
  {
    const char* model;
    QString selected;
    std::vector<QString> allowed;
  };
  const std::vector<LockCase> cases = {
      {"Foo", "Action", {"Action", "Condition"}},
      {"Cond", "Condition", {"Action", "Condition"}},
      {"Ctrl", "Control", {"Control"}},
      {"Deco", "Decorator", {"Decorator"}},
  };
  for (const LockCase& c : cases)
  {
    NodeModelEditorDialog dialog(standardLibrary(), c.model, false, nullptr);
    auto* combo = child<QComboBox>(dialog, "comboType");
    auto* entries = qobject_cast<QStandardItemModel*>(combo->model());
    std::vector<QString> enabled;
    // Entries that are not allowed stay in the list but are disabled, and that flag is kept by the
    // item model behind the combo box. Collecting the enabled texts also checks their order.
    for (int i = 0; i < combo->count(); ++i)
    {
      if (entries->item(i)->isEnabled())
      {
        enabled.push_back(combo->itemText(i));
      }
    }
    EXPECT_EQ(enabled, c.allowed) << c.model;
    EXPECT_EQ(combo->currentText(), c.selected) << c.model;
  }
}

TEST(NodeModelEditorDialog, UnknownNameOpensEmptyDialog)
{
  // A name that the library lacks is not an error: the dialog opens as if for a new Action, and OK
  // stays blocked until a name is typed.
  NodeModelEditorDialog dialog(standardLibrary(), "Nope", false, nullptr);
  EXPECT_EQ(nameEdit(dialog)->text(), "");
  EXPECT_EQ(child<QComboBox>(dialog, "comboType")->currentText(), "Action");
  EXPECT_EQ(table(dialog)->rowCount(), 0);
  EXPECT_EQ(warning(dialog), "Model name can not be empty");
}

struct TypeCase
{
  const char* type_text;
  BT::NodeType type;
  vantu::Range children;
};

TEST(NodeModelEditorDialog, NewModelTypeGivesTypeAndChildRange)
{
  // The empty and the unknown text both fall back to Action. The child range follows from the
  // type: none for leaves and subtrees, exactly one for a decorator, and one or more without an
  // upper limit for a control node.
  const std::vector<TypeCase> cases = {
      {"", BT::NodeType::ACTION, {0, 0}},
      {"Action", BT::NodeType::ACTION, {0, 0}},
      {"Condition", BT::NodeType::CONDITION, {0, 0}},
      {"Control", BT::NodeType::CONTROL, {1, vantu::Range::Unbounded}},
      {"Decorator", BT::NodeType::DECORATOR, {1, 1}},
      {"SubTree", BT::NodeType::SUBTREE, {0, 0}},
      {"Bogus", BT::NodeType::ACTION, {0, 0}},
  };
  for (const TypeCase& c : cases)
  {
    NodeModelEditorDialog dialog(standardLibrary(), c.type_text, nullptr);
    typeName(dialog, "Fresh");
    const NodeModel model = dialog.getModel();
    EXPECT_EQ(model.name, "Fresh") << c.type_text;
    EXPECT_EQ(model.type, c.type) << c.type_text;
    EXPECT_EQ(model.num_children, c.children) << c.type_text;
    EXPECT_EQ(model.options, NodeModel::Editable) << c.type_text;
    EXPECT_TRUE(model.ports.empty()) << c.type_text;
  }
}

TEST(NodeModelEditorDialog, SubTreeModelHasNoTypeChoiceAndFixedName)
{
  auto sub = makeModel("Sub", BT::NodeType::SUBTREE,
                       {{"target", BT::PortDirection::REMAP, "", "", ""}, {"in", BT::PortDirection::INPUT, "", "", ""}});
  sub->options = NodeModel::Editable | NodeModel::SubtreePlus;
  // This range does not fit what the dialog uses for a subtree. The result below is {0, 0}, which
  // shows that getModel() derives the range from the type and does not carry over the stored one.
  // The options, in contrast, are kept.
  sub->num_children = {0, 1};
  NodeModelEditorDialog dialog(makeLibrary({sub}), "Sub", false, nullptr);
  auto* combo = child<QComboBox>(dialog, "comboType");
  // No entry is selected, so the combo box shows its placeholder. The type is therefore not
  // readable from currentText(), yet getModel() must still return SUBTREE.
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(combo->placeholderText(), "SubTree");
  EXPECT_FALSE(combo->isEnabled());
  EXPECT_TRUE(nameEdit(dialog)->isReadOnly());

  // A remapping is shown, cannot be chosen or changed, and survives the round trip.
  QComboBox* remap = comboAt(dialog, 0, 2);
  ASSERT_NE(remap, nullptr);
  EXPECT_EQ(remap->currentText(), "Remapping");
  EXPECT_FALSE(remap->isEnabled());
  QComboBox* input = comboAt(dialog, 1, 2);
  EXPECT_TRUE(input->isEnabled());
  // Row 3 of the direction list is the remapping entry. It is hidden for an ordinary port, so the
  // user cannot turn one into a remapping.
  EXPECT_TRUE(qobject_cast<QListView*>(input->view())->isRowHidden(3));

  const NodeModel model = dialog.getModel();
  EXPECT_EQ(model.type, BT::NodeType::SUBTREE);
  EXPECT_EQ(model.num_children, (vantu::Range{0, 0}));
  EXPECT_TRUE(model.hasOption(NodeModel::SubtreePlus));
  EXPECT_TRUE(model.hasOption(NodeModel::Editable));
  ASSERT_EQ(model.ports.size(), 2U);
  EXPECT_EQ(model.ports[0].direction, BT::PortDirection::REMAP);
  EXPECT_EQ(model.ports[1].direction, BT::PortDirection::INPUT);
}

TEST(NodeModelEditorDialog, GetModelMapsEveryPortField)
{
  Library library = standardLibrary();
  NodeModelEditorDialog dialog(library, "Foo", false, nullptr);
  EXPECT_EQ(comboAt(dialog, 0, 1)->currentIndex(), 2) << "a known type selects its entry";
  EXPECT_EQ(comboAt(dialog, 1, 1)->currentText(), "geometry::Pose") << "an unknown type is shown as typed";
  EXPECT_EQ(comboAt(dialog, 2, 1)->currentIndex(), 0) << "no type selects the empty entry";
  EXPECT_EQ(comboAt(dialog, 2, 2)->currentText(), "In/Out");

  NodeModel model = dialog.getModel();
  // Dereferencing copies the library's model, so the comparison has its own unchanged reference.
  // Icon, options and descriptions are asserted separately, so the test does not depend on
  // isSame() covering them.
  NodeModel expected = *library->at("Foo");
  EXPECT_TRUE(model.isSame(expected));
  EXPECT_EQ(model.icon_name, "robot.svg");
  EXPECT_EQ(model.options, NodeModel::Editable);
  for (size_t i = 0; i < expected.ports.size(); ++i)
  {
    EXPECT_EQ(model.ports[i].description, expected.ports[i].description) << i;
  }

  // What the user changes in the cells reaches the result; a typed type is trimmed.
  comboAt(dialog, 0, 1)->setEditText("  my::Type\t");
  // Index 1 is "bool" in the type list, so a typed, unknown type can be replaced by a listed one.
  // Index 0 in the direction column is Input.
  comboAt(dialog, 1, 1)->setCurrentIndex(1);
  comboAt(dialog, 1, 2)->setCurrentIndex(0);
  // Column 3 holds the default value. Its blanks may be meaningful, so they are kept, unlike those
  // around a type.
  table(dialog)->item(2, 3)->setText(" slow ");
  model = dialog.getModel();
  EXPECT_EQ(model.ports[0].type_id, "my::Type");
  EXPECT_EQ(model.ports[1].type_id, "bool");
  EXPECT_EQ(model.ports[1].direction, BT::PortDirection::INPUT);
  EXPECT_EQ(model.ports[2].default_value, " slow ");

  // Editing may switch an Action to a Condition.
  child<QComboBox>(dialog, "comboType")->setCurrentIndex(1);
  EXPECT_EQ(dialog.getModel().type, BT::NodeType::CONDITION);
}

TEST(NodeModelEditorDialog, AddAndRemoveRows)
{
  NodeModelEditorDialog dialog(standardLibrary(), "Action", nullptr);
  typeName(dialog, "Fresh");
  auto* add = child<QPushButton>(dialog, "buttonAdd");
  auto* remove = child<QPushButton>(dialog, "buttonRemove");
  EXPECT_FALSE(remove->isEnabled());

  add->click();
  QTableWidget* ports = table(dialog);
  ASSERT_EQ(ports->rowCount(), 1);
  EXPECT_TRUE(ports->selectedItems().isEmpty()) << "a new row is not selected";
  EXPECT_EQ(warning(dialog), "");
  const NodeModel one = dialog.getModel();
  ASSERT_EQ(one.ports.size(), 1U);
  EXPECT_EQ(one.ports[0].name, "key_name");
  EXPECT_EQ(one.ports[0].direction, BT::PortDirection::INPUT);
  EXPECT_EQ(one.ports[0].type_id, "");
  EXPECT_EQ(one.ports[0].default_value, "");

  // New rows get the same name, "key_name", so adding a second one without renaming the first
  // already blocks OK.
  add->click();
  EXPECT_EQ(warning(dialog), "Invalid port name: Duplicate");

  remove->click();  // nothing selected: only validates again
  EXPECT_EQ(ports->rowCount(), 2);

  // Removing row 1 leaves a single "key_name". The removal has to validate again, or the duplicate
  // message would stay and OK would remain disabled.
  ports->selectRow(1);
  EXPECT_TRUE(remove->isEnabled());
  remove->click();
  EXPECT_EQ(ports->rowCount(), 1);
  EXPECT_EQ(warning(dialog), "");
  EXPECT_TRUE(okButton(dialog)->isEnabled());
}

TEST(NodeModelEditorDialog, MoveButtonsFollowSelectionAndCarryTheRow)
{
  Library library = standardLibrary();
  NodeModelEditorDialog dialog(library, "Foo", false, nullptr);
  auto* up = child<QPushButton>(dialog, "buttonMoveUp");
  auto* down = child<QPushButton>(dialog, "buttonMoveDown");
  QTableWidget* ports = table(dialog);
  EXPECT_FALSE(up->isEnabled());
  EXPECT_FALSE(down->isEnabled());

  // The first row cannot move up and the last cannot move down; with three rows only the middle
  // one enables both buttons. Without a selection both are off.
  ports->selectRow(0);
  EXPECT_FALSE(up->isEnabled());
  EXPECT_TRUE(down->isEnabled());
  ports->selectRow(2);
  EXPECT_TRUE(up->isEnabled());
  EXPECT_FALSE(down->isEnabled());
  ports->selectRow(1);
  EXPECT_TRUE(up->isEnabled());
  EXPECT_TRUE(down->isEnabled());

  // The selection has to travel with the row, otherwise the next click would move a different
  // port. The two clicks on up below rely on this to bring pose from row 2 to row 0.
  down->click();
  EXPECT_EQ(ports->selectionModel()->selectedRows().first().row(), 2) << "the selection follows the row";
  EXPECT_FALSE(down->isEnabled());
  up->click();
  up->click();
  EXPECT_FALSE(up->isEnabled());

  // pose went 1 -> 2 -> 1 -> 0; mode went 2 -> 1 -> 2; goal 0 -> 1.
  const std::vector<PortModel>& original = library->at("Foo")->ports;
  const NodeModel moved = dialog.getModel();
  ASSERT_EQ(moved.ports.size(), 3U);
  // Each entry is the original index of the port now in that row: pose, goal, mode. Every field is
  // compared, because a move has to carry the type and direction widgets as well as the text
  // cells.
  const std::vector<size_t> order = {1, 0, 2};
  for (size_t row = 0; row < order.size(); ++row)
  {
    const PortModel& want = original[order[row]];
    const PortModel& got = moved.ports[row];
    EXPECT_EQ(got.name, want.name) << row;
    EXPECT_EQ(got.type_id, want.type_id) << row;
    EXPECT_EQ(got.direction, want.direction) << row;
    EXPECT_EQ(got.default_value, want.default_value) << row;
    EXPECT_EQ(got.description, want.description) << row;
  }
}

TEST(NodeModelEditorDialog, MovingARemappingKeepsItLocked)
{
  auto sub = makeModel("Sub", BT::NodeType::SUBTREE,
                       {{"target", BT::PortDirection::REMAP, "", "", ""}, {"in", BT::PortDirection::OUTPUT, "", "", ""}});
  NodeModelEditorDialog dialog(makeLibrary({sub}), "Sub", false, nullptr);
  table(dialog)->selectRow(0);
  child<QPushButton>(dialog, "buttonMoveDown")->click();
  // The lock belongs to the port, not to the row number. After the move, row 0 holds "in", whose
  // direction stays changeable, and row 1 holds the locked "target".
  EXPECT_TRUE(comboAt(dialog, 0, 2)->isEnabled());
  EXPECT_FALSE(comboAt(dialog, 1, 2)->isEnabled());
  const NodeModel model = dialog.getModel();
  EXPECT_EQ(model.ports[0].name, "in");
  EXPECT_EQ(model.ports[0].direction, BT::PortDirection::OUTPUT);
  EXPECT_EQ(model.ports[1].name, "target");
  EXPECT_EQ(model.ports[1].direction, BT::PortDirection::REMAP);
}

TEST(NodeModelEditorDialog, ReadOnlyDialogOnlyShows)
{
  NodeModelEditorDialog dialog(standardLibrary(), "Foo", false, nullptr);
  // Switches an already filled dialog, so the combo boxes in the table have to be replaced by
  // plain text items without losing what they showed.
  dialog.setReadOnly();
  EXPECT_EQ(dialog.windowTitle(), "Node Model (not editable)");
  EXPECT_FALSE(child<QComboBox>(dialog, "comboType")->isEnabled());
  EXPECT_TRUE(nameEdit(dialog)->isReadOnly());
  EXPECT_EQ(nameEdit(dialog)->focusPolicy(), Qt::NoFocus);
  QTableWidget* ports = table(dialog);
  EXPECT_EQ(ports->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(ports->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(child<QWidget>(dialog, "buttonsWidget")->isHidden());

  auto* buttons = child<QDialogButtonBox>(dialog, "buttonBox");
  // OK is gone, so the button box offers no way to accept. The remaining button keeps its Cancel
  // role and merely reads "Close".
  EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Close");

  const std::vector<std::pair<QString, QString>> cells = {
      {"int", "Input"}, {"geometry::Pose", "Output"}, {"", "In/Out"}};
  for (int row = 0; row < 3; ++row)
  {
    EXPECT_EQ(ports->cellWidget(row, 1), nullptr);
    EXPECT_EQ(ports->cellWidget(row, 2), nullptr);
    // Stops the test if the item is missing, since the lines below dereference it.
    ASSERT_NE(ports->item(row, 1), nullptr);
    EXPECT_EQ(ports->item(row, 1)->text(), cells[row].first);
    EXPECT_EQ(ports->item(row, 2)->text(), cells[row].second);
  }
  EXPECT_EQ(ports->item(0, 4)->text(), "where to go");
}

TEST(NodeModelEditorDialog, WarningMarkShowsTreeListAsTooltip)
{
  NodeModelEditorDialog dialog(standardLibrary(), "Foo", false, nullptr);
  auto* mark = child<QLabel>(dialog, "labelExclamation");
  EXPECT_TRUE(mark->isHidden());
  EXPECT_FALSE(mark->pixmap().isNull()) << "the icon resource is compiled in";
  // The tree list appears only as the mark's tooltip, so showing the mark and setting its text
  // have to happen together. An empty list hides it again.
  dialog.setWarning("a.xml/Main\nb.xml/Other");
  EXPECT_FALSE(mark->isHidden());
  EXPECT_EQ(mark->toolTip(), "a.xml/Main\nb.xml/Other");
  dialog.setWarning("");
  EXPECT_TRUE(mark->isHidden());
}

TEST(NodeModelEditorDialog, FormMatchesItsDescription)
{
  NodeModelEditorDialog dialog(standardLibrary(), "Action", nullptr);
  EXPECT_EQ(dialog.objectName(), "NodeModelEditorDialog");
  EXPECT_EQ(dialog.windowTitle(), "Node Model Editor");
  // The default size holds only while no usable geometry is stored under the key that
  // GeometryIsStoredAndRestored uses.
  EXPECT_EQ(dialog.size(), QSize(634, 280));
  // The flags are compared as a whole, so an extra minimize or maximize button hint would fail
  // here too.
  EXPECT_EQ(dialog.windowFlags(),
            Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  EXPECT_EQ(nameEdit(dialog)->placeholderText(), "Name");

  QTableWidget* ports = table(dialog);
  QStringList headers;
  for (int i = 0; i < ports->columnCount(); ++i)
  {
    headers << ports->horizontalHeaderItem(i)->text();
  }
  EXPECT_EQ(headers, QStringList({"Port Name", "Type", "Direction", "Default Value", "Description"}));

  for (const char* name : {"buttonAdd", "buttonRemove", "buttonMoveDown", "buttonMoveUp"})
  {
    auto* button = child<QPushButton>(dialog, name);
    EXPECT_FALSE(button->icon().isNull()) << name;
    EXPECT_EQ(button->size(), QSize(26, 26)) << name;
  }
  EXPECT_EQ(child<QPushButton>(dialog, "buttonAdd")->toolTip(), "Add a new port");

  // The type list exists once per table row, so a port has to be added before it can be read.
  // Other tests select types by index, which makes the order of these entries matter: 0 is empty,
  // 1 is "bool" and 2 is "int".
  child<QPushButton>(dialog, "buttonAdd")->click();
  QStringList types;
  for (int i = 0; i < comboAt(dialog, 0, 1)->count(); ++i)
  {
    types << comboAt(dialog, 0, 1)->itemText(i);
  }
  EXPECT_EQ(types, QStringList({"", "bool", "int", "unsigned int", "double", "std::string"}));
}

TEST(NodeModelEditorDialog, GeometryIsStoredAndRestored)
{
  const QString key = "NodeModelEditorDialog::geometry";
  // This text is not in the format that restoreGeometry() accepts, so the dialog must open at its
  // default size. Closing it then overwrites the entry with a byte array.
  QSettings().setValue(key, "not geometry");
  QRect placed;
  {
    NodeModelEditorDialog dialog(standardLibrary(), "Action", nullptr);
    EXPECT_EQ(dialog.size(), QSize(634, 280)) << "foreign data restores nothing";
    dialog.show();
    dialog.setGeometry(140, 90, 700, 330);
    // Read back after the call, since the platform may adjust the requested rectangle.
    placed = dialog.geometry();
    dialog.reject();
  }
  EXPECT_EQ(QSettings().value(key).typeId(), QMetaType::QByteArray);
  // Opened for editing this time, while the geometry was stored by a dialog for a new model: both
  // uses share the one key.
  NodeModelEditorDialog again(standardLibrary(), "Foo", false, nullptr);
  EXPECT_EQ(again.geometry().size(), placed.size());
  EXPECT_EQ(again.geometry().topLeft(), placed.topLeft());
}

}  // namespace
