/*
 * Lays the shortcut categories out as a two-column table and fixes the dialog's size to fit it.
 * The constructor fills the table first, then fits the columns and adds up the real widths and
 * heights, so rows added after that would not be counted.
 */
#include "widgets/shortcuts_dialog.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QTableWidgetItem>

#include "ui_shortcuts_dialog.h"
#include "widgets/shortcut_categories.h"

namespace
{
constexpr int kHeaderRowHeight = 28;
constexpr int kEntryRowHeight = 24;

QTableWidgetItem* boldItem(const QString& text)
{
  // The item has no owner until setItem hands it to the table.
  auto* item = new QTableWidgetItem(text);
  QFont font = item->font();
  font.setWeight(QFont::Bold);
  item->setFont(font);
  return item;
}
}  // namespace

ShortcutsDialog::ShortcutsDialog(QWidget* parent) : QDialog(parent), ui(new Ui::ShortcutsDialog)
{
  ui->setupUi(this);
  ui->tableWidget->setColumnCount(2);
  ui->tableWidget->setHorizontalHeaderLabels({"Shortcut", "Action"});
  ui->tableWidget->horizontalHeader()->setStretchLastSection(true);
  populateShortcuts();
  ui->tableWidget->resizeColumnsToContents();

  const QHeaderView* header = ui->tableWidget->horizontalHeader();
  int width = 0;
  for (int column = 0; column < ui->tableWidget->columnCount(); ++column)
  {
    width += ui->tableWidget->columnWidth(column);
  }
  // The column header takes space above the rows, so the sum starts with its height.
  int height = header->height();
  for (int row = 0; row < ui->tableWidget->rowCount(); ++row)
  {
    height += ui->tableWidget->rowHeight(row);
  }
  setFixedSize(width + 40, height + 80);
}

ShortcutsDialog::~ShortcutsDialog()
{
  delete ui;
}

void ShortcutsDialog::populateShortcuts()
{
  const auto& categories = ShortcutCategories();
  int rows = 0;
  for (const ShortcutCategory& category : categories)
  {
    // One title row plus the entries: two entries take 3 rows, and the five present categories
    // take 3 + 3 + 6 + 4 + 2 = 18.
    rows += 1 + static_cast<int>(category.shortcuts.size());
  }
  QTableWidget* table = ui->tableWidget;
  table->setRowCount(rows);
  // Sorting would scatter the entries away from their category rows.
  table->setSortingEnabled(false);

  int row = 0;
  for (const ShortcutCategory& category : categories)
  {
    QTableWidgetItem* title = boldItem(category.name);
    QFont font = title->font();
    font.setPointSize(font.pointSize() + 1);
    title->setFont(font);
    title->setBackground(QBrush(QColor(100, 100, 100, 50)));
    table->setItem(row, 0, title);
    // The title covers both columns, so its row gets no item in column 1.
    table->setSpan(row, 0, 1, 2);
    table->setRowHeight(row, kHeaderRowHeight);
    ++row;
    for (const ShortcutEntry& entry : category.shortcuts)
    {
      // The leading spaces indent the entry under its category title.
      table->setItem(row, 0, boldItem("    " + entry.shortcut));
      table->setItem(row, 1, new QTableWidgetItem(entry.action));
      table->setRowHeight(row, kEntryRowHeight);
      ++row;
    }
  }
}
