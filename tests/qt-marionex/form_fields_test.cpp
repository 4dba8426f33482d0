/*
 * Runs the get_form_fields command on a dialog with hand-placed widgets and checks how labels are
 * matched to fields, which selector is offered, and in what order the kinds are listed. The
 * helpers add labels and line edits to the dialog, then fields() or onlyField() asks the command
 * for a fresh answer, so a test can change a widget and query again. Google Test builds a new
 * fixture for each test, so the dialog starts out empty.
 */
#include "command_test_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace marionex;

namespace
{

// A dialog with widgets placed by hand, so label distances are exact.
class FormFieldsTest : public ::testing::Test
{
protected:
  FormFieldsTest() { form_.setObjectName("form"); }

  QJsonArray fields(bool visibleOnly = false)
  {
    // The dialog is never shown, so visible_only has to be sent as false here; with the command's
    // default the list would be empty.
    return run(executor_, "get_form_fields", {{"root", "@name:form"}, {"visible_only", visibleOnly}})
        .value("fields")
        .toArray();
  }

  QJsonObject onlyField()
  {
    // EXPECT_EQ does not stop the test. On an empty array first() gives an undefined value and
    // toObject() an empty object, so the caller's checks fail without a crash.
    const QJsonArray all = fields();
    EXPECT_EQ(all.size(), 1);
    return all.first().toObject();
  }

  QLabel* label(const QString& text, const QRect& geometry)
  {
    auto* label = new QLabel(text, &form_);
    label->setGeometry(geometry);
    return label;
  }

  QLineEdit* edit(const QRect& geometry)
  {
    auto* edit = new QLineEdit(&form_);
    edit->setGeometry(geometry);
    return edit;
  }

  QDialog form_;
  CommandExecutor executor_;
};

}  // namespace

TEST_F(FormFieldsTest, LabelsWithinReachNameTheField)
{
  // The field spans x 200..299, y 100..119 (centre 249, 109).
  struct Case
  {
    const char* what;
    QRect labelGeometry;
    bool taken;
  };
  // QRect::right() and bottom() are the last pixel inside: x 52 with width 50 ends at 101, and 200
  // - 101 = 99. Centres round down: a label at y 71 spans 71..90 with centre 80, which is 29 above
  // 109. The cases come in pairs on both sides of a limit: 99 against 100 for the gap, 29 against
  // 30 for the row, 49 against 50 for the column.
  const QList<Case> cases{
      {"left, 99 away", QRect(52, 100, 50, 20), true},     // right edge 101
      {"left, 100 away", QRect(51, 100, 50, 20), false},   // right edge 100
      {"left, centre 29 higher", QRect(52, 71, 50, 20), true},
      {"left, centre 30 higher", QRect(52, 70, 50, 20), false},
      {"above, 99 away", QRect(200, 0, 100, 2), true},     // bottom edge 1
      {"above, 100 away", QRect(200, -1, 100, 2), false},  // bottom edge 0
      {"above, centre 49 off", QRect(249, 50, 100, 20), true},
      {"above, centre 50 off", QRect(250, 50, 100, 20), false},
  };
  for (const Case& c : cases)
  {
    QLabel* name = label("Name", c.labelGeometry);
    QLineEdit* field = edit(QRect(200, 100, 100, 20));
    const QJsonObject entry = onlyField();
    EXPECT_EQ(entry.value("label").toString(), c.taken ? "Name" : "") << c.what;
    // A missing key also reads as "", so this check tells an absent label from an empty one.
    EXPECT_EQ(entry.contains("label"), c.taken) << c.what;
    // Both go before the next case, because onlyField() expects a single field and an old label
    // could match again.
    delete name;
    delete field;
  }
}

TEST_F(FormFieldsTest, ALeftLabelOffTheRowCanStillStandAbove)
{
  // Left of the field with its centre 30 higher: not on its row, but above it and in its column.
  label("Above", QRect(150, 40, 49, 20));  // right 198, centre (174, 49)
  edit(QRect(200, 70, 40, 20));            // left 200, centre (219, 79)
  // As a left label it is just 2 away, but the centres differ by 79 - 49 = 30, one too many for
  // the row. As an above label it passes: its bottom edge 59 is 11 from the field's top, and the
  // centres are 219 - 174 = 45 apart.
  EXPECT_EQ(onlyField().value("label").toString(), "Above");
}

TEST_F(FormFieldsTest, NearestLabelWinsAndBuddiesWinOverDistance)
{
  label("Far", QRect(0, 100, 50, 20));
  label("Near", QRect(120, 100, 50, 20));
  QLineEdit* field = edit(QRect(200, 100, 100, 20));
  EXPECT_EQ(onlyField().value("label").toString(), "Near");

  QLabel* buddy = label("Save && &quit", QRect(0, 300, 10, 10));
  // The buddy sits below the field, where neither the left nor the above rule applies, so the
  // buddy link alone can make it the name.
  buddy->setBuddy(field);
  const QJsonObject entry = onlyField();
  EXPECT_EQ(entry.value("label").toString(), "Save  quit") << "every ampersand goes";
  EXPECT_EQ(entry.value("selector").toString(), "[text=\"Save  quit\"]");
}

TEST_F(FormFieldsTest, SelectorPrefersNameThenAccessibleNameThenLabelThenClass)
{
  QLineEdit* field = edit(QRect(200, 100, 100, 20));
  // The sources are added from weakest to strongest and none is removed, so every later check
  // shows the new one winning over those still set.
  EXPECT_EQ(onlyField().value("selector").toString(), ".QLineEdit");
  label("Email", QRect(120, 100, 50, 20));
  EXPECT_EQ(onlyField().value("selector").toString(), "[text=\"Email\"]");
  field->setAccessibleName("mail");
  EXPECT_EQ(onlyField().value("selector").toString(), "[accessible=\"mail\"]");
  field->setObjectName("emailEdit");
  EXPECT_EQ(onlyField().value("selector").toString(), "#emailEdit");
}

TEST_F(FormFieldsTest, KindsComeInTableOrderWithTheirKeys)
{
  auto* spin = new QSpinBox(&form_);
  spin->setObjectName("spin");
  spin->setRange(1, 9);
  auto* check = new QCheckBox("Agree", &form_);
  check->setObjectName("agree");
  auto* date = new QDateEdit(QDate(2024, 2, 29), &form_);
  date->setObjectName("date");
  auto* time = new QTimeEdit(QTime(12, 30), &form_);
  time->setObjectName("time");
  auto* combo = new QComboBox(&form_);
  combo->setObjectName("combo");
  combo->addItems({"a", "b"});
  new QScrollBar(&form_);
  new QGroupBox("Plain", &form_);
  auto* optional = new QGroupBox("Extras", &form_);
  optional->setObjectName("extras");
  optional->setCheckable(true);
  auto* slider = new QSlider(&form_);
  slider->setObjectName("slider");

  QStringList order;
  // The three inner editors share one object name and overwrite each other here, which is why the
  // order is collected in a separate list.
  QJsonObject byName;
  for (const QJsonValue& field : fields())
  {
    const QJsonObject entry = field.toObject();
    order.append(entry.value("type").toString() + ":" + entry.value("objectName").toString());
    byName.insert(entry.value("objectName").toString(), entry);
  }
  // The editors inside spin boxes and date editors are line edits of their own and come first.
  EXPECT_EQ(order, (QStringList{"text:qt_spinbox_lineedit", "text:qt_spinbox_lineedit", "text:qt_spinbox_lineedit",
                                "spinbox:spin", "combobox:combo", "checkbox:agree", "slider:slider", "date:date",
                                "time:time", "checkbox:extras"}));
  const QJsonObject spinEntry = byName.value("spin").toObject();
  EXPECT_EQ(spinEntry.value("minimum").toInt(), 1);
  EXPECT_EQ(spinEntry.value("maximum").toInt(), 9);
  EXPECT_EQ(byName.value("date").toObject().value("value").toString(), "2024-02-29");
  EXPECT_EQ(byName.value("time").toObject().value("value").toString(), "12:30:00");
  EXPECT_EQ(byName.value("combo").toObject().value("items").toArray(), (QJsonArray{"a", "b"}));
  EXPECT_EQ(byName.value("extras").toObject().value("text").toString(), "Extras");
  EXPECT_TRUE(byName.value("agree").toObject().value("enabled").toBool());
}

TEST_F(FormFieldsTest, VisibleOnlySkipsFieldsOfAHiddenDialog)
{
  edit(QRect(0, 0, 10, 10));
  // The edit was never hidden itself; it counts as invisible because its dialog has not been
  // shown.
  EXPECT_TRUE(fields(true).isEmpty());
  EXPECT_EQ(fields(false).size(), 1);
  EXPECT_EQ(run(executor_, "get_form_fields", {{"root", "@name:form"}}).value("count").toInt(), 0)
      << "visible_only defaults to true";
}
