/*
 * Exercises the panel that lists a tree file's includes, using real files in a temporary folder.
 * Relative rows are resolved from the tree file's folder, and the outcome shows in the row's tool
 * tip, its colours and a flag stored under a user role. Edits leave the panel through
 * includesUpdated as a full list, and requests to open a file through openIncludeRequested, so
 * table texts are checked together with signal spies. Browsing takes its answer from a preset,
 * which has to be set before the click.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "editor/widgets/include_files_widget.h"
#include "utils/headless_file_answers.h"

namespace
{
class IncludeFilesWidgetTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(dir.isValid());
    // A directory named like an XML file, for a path that exists but is no file.
    QDir(dir.path()).mkpath("trees/folder.xml");
    touch("common.xml");
    touch("trees/local.xml");
    touch("trees/upper.XML");
    // This file is never created: the panel is built from its path, and relative includes start
    // from its folder, trees.
    treeFile = dir.filePath("trees/main.xml");
    widget = std::make_unique<IncludeFilesWidget>(treeFile);
    table = widget->findChild<QTableWidget*>("tableWidget");
    open = widget->findChild<QToolButton*>("toolButtonOpen");
    remove = widget->findChild<QToolButton*>("toolButtonRemove");
    // A fatal failure here makes gtest skip the test body, so the tests can use the three pointers
    // without checking them. The widgets belong to the panel and live as long as it does.
    ASSERT_TRUE(table && open && remove);
  }
  // Presets are kept outside the fixture, so one left unused could answer a dialog in a later
  // test.
  void TearDown() override { ClearFileDialogAnswers(); }

  void touch(const QString& name)
  {
    // Opening for writing creates the file; it stays empty, since no test here depends on its
    // content.
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  QStringList rows() const
  {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
    {
      texts.append(table->item(row, 0)->text());
    }
    return texts;
  }

  void click(const char* name) { widget->findChild<QToolButton*>(name)->click(); }

  QTemporaryDir dir;
  QString treeFile;
  std::unique_ptr<IncludeFilesWidget> widget;
  QTableWidget* table = nullptr;
  QToolButton* open = nullptr;
  QToolButton* remove = nullptr;
};

TEST_F(IncludeFilesWidgetTest, RowsShowWhetherTheirPathIsUsable)
{
  const struct
  {
    QString text;
    QString toolTip;
    bool valid;
  } cases[] = {
    {"local.xml", dir.filePath("trees/local.xml"), true},
    {"../common.xml", dir.filePath("common.xml"), true},
    {dir.filePath("common.xml"), dir.filePath("common.xml"), true},
    {"./sub/../local.xml", dir.filePath("trees/local.xml"), true},
    {"folder.xml", dir.filePath("trees/folder.xml"), false},
    {"missing.xml", dir.filePath("trees/missing.xml"), false},
    {"upper.XML", dir.filePath("trees/upper.XML"), false},
  };
  QStringList texts;
  for (const auto& c : cases)
  {
    texts.append(c.text);
  }
  widget->setInculdes(texts);
  ASSERT_EQ(rows(), texts);
  for (int row = 0; row < table->rowCount(); ++row)
  {
    const auto& c = cases[row];
    SCOPED_TRACE(c.text.toStdString());
    const QTableWidgetItem* item = table->item(row, 0);
    EXPECT_EQ(item->toolTip(), c.toolTip);
    EXPECT_EQ(item->data(Qt::UserRole + 1).toBool(), c.valid);
    EXPECT_EQ(item->foreground().color(), c.valid ? QColor(Qt::black) : QColor(Qt::red));
    // Starts from an empty selection so that the button states checked below come from selecting
    // this row.
    table->clearSelection();
    table->setCurrentCell(row, 0);
    // An unusable row must still be removable, while opening it must not be offered.
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_EQ(open->isEnabled(), c.valid);
  }

  QSignalSpy opened(widget.get(), &IncludeFilesWidget::openIncludeRequested);
  table->clearSelection();
  table->setCurrentCell(1, 0);
  // Row 1 reads ../common.xml, but the signal has to carry the resolved absolute path.
  open->click();
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened.front().front().toString(), dir.filePath("common.xml"));
}

TEST_F(IncludeFilesWidgetTest, EditsReportTheWholeList)
{
  QSignalSpy reported(widget.get(), &IncludeFilesWidget::includesUpdated);
  widget->setInculdes({"local.xml"});
  EXPECT_TRUE(reported.isEmpty());  // filling the panel is no edit
  click("toolButtonAdd");
  // How many signals an added or edited row sends is left open, so the last list is what counts.
  // Removing a row, further down, must report exactly once.
  ASSERT_FALSE(reported.isEmpty());
  EXPECT_EQ(reported.last().front().toStringList(), (QStringList{"local.xml", ""}));

  const QTableWidgetItem* empty = table->item(1, 0);
  EXPECT_EQ(empty->toolTip(), QStringLiteral("Enter a absolute path or relative to `%1`").arg(treeFile));
  EXPECT_EQ(empty->background().color(), QColor(255, 105, 55, 55));
  EXPECT_FALSE(empty->data(Qt::UserRole + 1).toBool());

  reported.clear();
  // Stands in for typing into the cell, as the table reports both as an item change. A usable path
  // must set the flag and take the tint away.
  table->item(1, 0)->setText("../common.xml");
  ASSERT_FALSE(reported.isEmpty());
  EXPECT_EQ(reported.last().front().toStringList(), (QStringList{"local.xml", "../common.xml"}));
  EXPECT_TRUE(table->item(1, 0)->data(Qt::UserRole + 1).toBool());
  EXPECT_EQ(table->item(1, 0)->background().color(), QColor(Qt::transparent));

  reported.clear();
  table->setCurrentCell(0, 0);
  click("toolButtonRemove");
  EXPECT_EQ(rows(), QStringList{"../common.xml"});
  ASSERT_EQ(reported.count(), 1);
  EXPECT_EQ(reported.last().front().toStringList(), QStringList{"../common.xml"});
}

TEST_F(IncludeFilesWidgetTest, TableStopsGrowingAtOneHundredPixels)
{
  // The row height depends on the style, so it is read from the header. With rows of 30 pixels,
  // one row gives a limit of 33, while six rows need 180 and meet the cap of 100.
  const int row = table->verticalHeader()->defaultSectionSize();
  widget->setInculdes({"a.xml"});
  EXPECT_EQ(table->maximumHeight(), std::min(row + 3, 100));
  widget->setInculdes({"a.xml", "b.xml", "c.xml", "d.xml", "e.xml", "f.xml"});
  EXPECT_EQ(table->maximumHeight(), 100);
}

TEST_F(IncludeFilesWidgetTest, BrowseEntersTheChosenFile)
{
  QSignalSpy opened(widget.get(), &IncludeFilesWidget::openIncludeRequested);
  QSignalSpy reported(widget.get(), &IncludeFilesWidget::includesUpdated);
  const QString common = dir.filePath("common.xml");

  // With no row selected the chosen file gets a new row, written relative to trees. The signal
  // still carries the absolute path.
  PresetFileDialogAnswer(common);
  click("toolButtonImport");  // relative by default
  EXPECT_EQ(rows(), QStringList{"../common.xml"});
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened.last().front().toString(), common);
  EXPECT_EQ(reported.last().front().toStringList(), QStringList{"../common.xml"});
  // A missing key would read as false, so the default has to be stored and not just assumed.
  EXPECT_TRUE(QSettings().value("resolveBrowseToLocal::include").toBool());

  // With a row selected its text is replaced; unchecked the path stays absolute.
  QSettings().setValue("resolveBrowseToLocal::include", false);
  table->setCurrentCell(0, 0);
  PresetFileDialogAnswer(common);
  click("toolButtonImport");
  EXPECT_EQ(rows(), QStringList{common});

  // A cancelled dialog changes nothing.
  opened.clear();
  // The preset was used up by the click before, so this dialog finds no answer, which counts as a
  // cancel.
  click("toolButtonImport");
  EXPECT_EQ(rows(), QStringList{common});
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(IncludeFilesWidgetTest, ClickElsewhereClearsTheSelection)
{
  widget->setInculdes({"local.xml"});
  table->setCurrentCell(0, 0);
  ASSERT_TRUE(open->isEnabled());
  // Sent by hand so that the focus reason can be chosen. Leaving with the Tab key keeps the
  // selection and with it the enabled buttons; leaving with the mouse clears both.
  QFocusEvent keyboard(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(table, &keyboard);
  EXPECT_TRUE(open->isEnabled());
  QFocusEvent mouse(QEvent::FocusOut, Qt::MouseFocusReason);
  QApplication::sendEvent(table, &mouse);
  EXPECT_TRUE(table->selectedItems().isEmpty());
  EXPECT_FALSE(open->isEnabled());
  EXPECT_FALSE(remove->isEnabled());
}

TEST(IncludeFilesWidget, NewFileGetsADisabledPanel)
{
  // A path that starts with :/ lies in Qt's resource system and not on disk, so it gives no folder
  // from which relative includes could be resolved.
  IncludeFilesWidget widget(":/resources/untitled_1.xml");
  EXPECT_FALSE(widget.isEnabled());
  EXPECT_EQ(widget.toolTip(), "Please save the new file before adding includes");
}
}  // namespace
