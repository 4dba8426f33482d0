/*
 * Checks the table of a ShortcutsDialog, its agreement with the canvas and the ways to close it.
 * The first test walks the rows and tells category rows from entry rows by their column span. The
 * second takes the redo keys from a real GraphicsWidget and looks for the same text in the dialog,
 * so a change of binding on one side alone fails.
 */
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "data_controller.h"
#include "view_controller.h"
#include "widgets/graphics_widget.h"
#include "widgets/shortcuts_dialog.h"

namespace
{
QTableWidget* table(const ShortcutsDialog& dialog)
{
  return dialog.findChild<QTableWidget*>("tableWidget");
}

QString keysText(const QList<QKeySequence>& keys)
{
  QStringList texts;
  for (const QKeySequence& key : keys)
  {
    texts.append(key.toString(QKeySequence::NativeText));
  }
  return texts.join(", ");
}
}  // namespace

TEST(ShortcutsDialog, ListsFiveBoldCategoriesEachAboveItsEntriesInTableOrder)
{
  ShortcutsDialog dialog(nullptr);
  const QTableWidget* list = table(dialog);
  // Five category rows and 13 entries. A wrong count stops the test, since rows are read by number
  // from here on.
  ASSERT_EQ(list->rowCount(), 18);
  ASSERT_EQ(list->columnCount(), 2);
  EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Shortcut");
  EXPECT_EQ(list->horizontalHeaderItem(1)->text(), "Action");
  EXPECT_FALSE(list->isSortingEnabled());

  const QStringList categories{"General", "File", "Edit", "View", "Search"};
  QStringList seen;
  for (int row = 0; row < list->rowCount(); ++row)
  {
    const QTableWidgetItem* first = list->item(row, 0);
    ASSERT_NE(first, nullptr) << row;
    EXPECT_TRUE(first->font().bold()) << row;
    // A category row spans both columns; the others hold a key cell and an action cell.
    if (list->columnSpan(row, 0) == 2)
    {
      seen.append(first->text());
      EXPECT_EQ(list->rowHeight(row), 28);
    }
    else
    {
      EXPECT_TRUE(first->text().startsWith("    ")) << row;
      EXPECT_FALSE(list->item(row, 1)->font().bold()) << row;
      EXPECT_EQ(list->rowHeight(row), 24);
    }
  }
  EXPECT_EQ(seen, categories);
  EXPECT_EQ(list->item(0, 0)->text(), "General");
  EXPECT_EQ(list->item(17, 0)->text(), "    Ctrl+F");
  EXPECT_EQ(list->item(17, 1)->text(), "Search nodes");
}

TEST(ShortcutsDialog, RedoShowsTheKeysTheCanvasBinds)
{
  DataController data(nullptr);
  ViewController views(&data, nullptr);
  views.setModeFlags(UndoRedo);
  GraphicsWidget canvas(&data.instance(), &views, nullptr);
  ASSERT_NE(canvas.redoAction(), nullptr);

  ShortcutsDialog dialog(nullptr);
  const QTableWidget* list = table(dialog);
  // Matches in the action column, and the row found leads to the key cell beside it. A second
  // match would leave open which row is meant.
  const auto redo = list->findItems("Redo", Qt::MatchExactly);
  ASSERT_EQ(redo.size(), 1);
  // The expected text is built from the action because native key names differ between platforms.
  EXPECT_EQ(list->item(redo.first()->row(), 0)->text(), "    " + keysText(canvas.redoAction()->shortcuts()));
}

TEST(ShortcutsDialog, HasAFixedSizeAndClosesByButtonOrEscape)
{
  ShortcutsDialog dialog(nullptr);
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  dialog.show();
  dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Close)->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);

  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}
