/*
 * Builds five tables of colour cells and keeps every cell in one map under its theme key, which is
 * the link between the screen and the theme document. Loading goes from text to document to cells;
 * reading goes back from cells through the document to text. The tables must be filled before the
 * first theme is loaded, because loading looks its cells up in that map. Loading itself is silent,
 * so resets and imports emit `changed` themselves once all cells are set.
 */
#include "widgets/theme_editor_widget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QTableWidgetItem>

#include "stylesheet.h"
#include "ui_theme_editor_widget.h"
#include "utils/file_dialogs.h"
#include "utils/message_box.h"
#include "utils/theme_file.h"
#include "widgets/color_selector_widget.h"

namespace
{
constexpr int kRowHeight = 28;
// Four pixels less than the row height, so a cell fits into its row with a small margin above and
// below.
constexpr int kCellSize = 24;
const char* const kThemeFilter = "theme JSON file (*.btthm)";
const char* const kThemeDirectoryKey = "Settings::Theme";

// `headers` has one entry more than `colorColumnWidths`, because column 0 holds the label and has
// no fixed width. The port line table, for example, has four headers and the widths 50, 95 and 60.
struct TableShape
{
  QTableWidget* table;
  int height;
  QStringList headers;
  QList<int> colorColumnWidths;
};

// The label column takes the width that the fixed colour columns leave over. The column count has
// to be set first, since labels and resize modes can only be given to columns that exist.
void shapeTable(const TableShape& shape)
{
  QTableWidget* table = shape.table;
  table->setColumnCount(static_cast<int>(shape.headers.size()));
  table->setHorizontalHeaderLabels(shape.headers);
  table->setFixedHeight(shape.height);
  QHeaderView* header = table->horizontalHeader();
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int i = 0; i < shape.colorColumnWidths.size(); ++i)
  {
    // Width i belongs to column i + 1, as column 0 is the stretched label.
    header->setSectionResizeMode(i + 1, QHeaderView::Fixed);
    table->setColumnWidth(i + 1, shape.colorColumnWidths[i]);
  }
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(kRowHeight);
}
}  // namespace

// The import and export buttons are connected by hand, whereas the `on_..._clicked` slots are
// connected by name inside `setupUi`, so renaming one of those buttons or slots breaks its link
// without a compile error.
ThemeEditorWidget::ThemeEditorWidget(const QString& theme, QWidget* parent)
  : QWidget(parent), ui(new Ui::ThemeEditorWidget)
{
  ui->setupUi(this);
  connect(ui->buttonImport, &QPushButton::clicked, this, &ThemeEditorWidget::onImportRequested);
  connect(ui->buttonExport, &QPushButton::clicked, this, &ThemeEditorWidget::onExportRequested);
  setupTables();
  setTheme(theme);
}

// Frees only the form object; the widgets it points to are children of this widget and go with it.
ThemeEditorWidget::~ThemeEditorWidget()
{
  delete ui;
}

// The heights follow from the row counts: three rows of 28 need 84 of the 90 pixels, four need 112
// of 120. The port line table also has four rows but shows its header, hence 145. A new row
// therefore needs a larger height too, or the table starts to scroll.
void ThemeEditorWidget::setupTables()
{
  const QStringList twoColumns{"Property", "Color"};
  for (const TableShape& shape : {TableShape{ui->tableGeneral, 90, twoColumns, {40}},
                                  TableShape{ui->tableNode, 120, twoColumns, {40}},
                                  TableShape{ui->tableConnection, 90, twoColumns, {40}},
                                  TableShape{ui->tablePortLine, 145, {"State", "Text", "Background", "Border"},
                                             {50, 95, 60}},
                                  TableShape{ui->tableStatus, 90, twoColumns, {40}}})
  {
    shapeTable(shape);
    shape.table->horizontalHeader()->setVisible(shape.table == ui->tablePortLine);
  }

  addColorRow(ui->tableGeneral, "Canvas Background", "BackgroundColor");
  addColorRow(ui->tableGeneral, "Node Title", "text_color");
  addColorRow(ui->tableGeneral, "Comment", "CommentColor");
  addColorRow(ui->tableNode, "Fill", "GradientColor0");
  addColorRow(ui->tableNode, "Fill (Locked)", "LockedBackground");
  addColorRow(ui->tableNode, "Border", "NormalBoundaryColor");
  addColorRow(ui->tableNode, "Border (Selected)", "SelectedBoundaryColor");
  addColorRow(ui->tableConnection, "Default", "NormalColor");
  addColorRow(ui->tableConnection, "Selected", "SelectedColor");
  addColorRow(ui->tableConnection, "Hover", "HoveredColor");
  for (const auto& [label, infix] : {std::pair{"Normal", ""}, std::pair{"Focus", "focus_"},
                                     std::pair{"Highlight", "highlight_"}, std::pair{"Invalid", "invalid_"}})
  {
    // An empty infix gives the plain keys such as "port_line_text"; "focus_" gives
    // "port_line_focus_text".
    const QString prefix = QString("port_line_") + infix;
    addPortLineRow(ui->tablePortLine, label, prefix + "text", prefix + "background", prefix + "border");
  }
  addColorRow(ui->tableStatus, "Running", "RunningColor");
  addColorRow(ui->tableStatus, "Success", "SuccessColor");
  addColorRow(ui->tableStatus, "Failure", "FailureColor");
}

// The key must be unique across all tables, not just within this one: a second insert under the
// same key would replace the first cell in the map, which would then be neither loaded nor read.
void ThemeEditorWidget::addColorRow(QTableWidget* table, const QString& label, const QString& key)
{
  const int row = table->rowCount();
  table->insertRow(row);
  table->setItem(row, 0, new QTableWidgetItem(label));
  _color_widgets.insert(key, createColorWidget(table, row, 1));
}

void ThemeEditorWidget::addPortLineRow(QTableWidget* table, const QString& label, const QString& textKey,
                                       const QString& backgroundKey, const QString& borderKey)
{
  const int row = table->rowCount();
  table->insertRow(row);
  table->setItem(row, 0, new QTableWidgetItem(label));
  _color_widgets.insert(textKey, createColorWidget(table, row, 1));
  _color_widgets.insert(backgroundKey, createColorWidget(table, row, 2));
  _color_widgets.insert(borderKey, createColorWidget(table, row, 3));
}

// The row must exist already. The cell sits in a container because a cell widget is stretched to
// fill its place, while the layout keeps the fixed-size square centred. The table takes ownership
// of the container and so of the cell.
ColorSelectorWidget* ThemeEditorWidget::createColorWidget(QTableWidget* table, int row, int column)
{
  auto* container = new QWidget(table);
  auto* layout = new QHBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* cell = new ColorSelectorWidget(container);
  cell->setFixedSize(kCellSize, kCellSize);
  layout->addWidget(cell, 0, Qt::AlignCenter);
  table->setCellWidget(row, column, container);
  connect(cell, &ColorSelectorWidget::colorChanged, this, &ThemeEditorWidget::onColorChanged);
  return cell;
}

void ThemeEditorWidget::setTheme(const QString& theme)
{
  setThemeJson(ThemeJsonText(theme, ":/resources"));
}

void ThemeEditorWidget::setThemeJson(const QString& themeText)
{
  _document.load(themeText);
  // Without the flag, a cell that reports its new colour would emit `changed` with a mix of
  // colours, as the cells after it still show the former theme.
  _loading = true;
  loadColorsFromJson();
  _loading = false;
}

// Every key listed by `EditableColors` needs a row in `setupTables`, because the map returns null
// for a key it does not know.
void ThemeEditorWidget::loadColorsFromJson()
{
  for (const ThemeColorKey& key : ThemeDocument::EditableColors())
  {
    _color_widgets.value(key.key)->setColor(_document.color(key));
  }
}

// The colours are read from the cells at each call, so the text is current even if the document
// still holds the loaded values.
QString ThemeEditorWidget::themeJson()
{
  QMap<QString, QColor> colors;
  for (auto it = _color_widgets.cbegin(); it != _color_widgets.cend(); ++it)
  {
    colors.insert(it.key(), it.value()->color());
  }
  return _document.write(colors);
}

void ThemeEditorWidget::onColorChanged()
{
  if (!_loading)
  {
    emit changed(themeJson());
  }
}

// Emits once after all cells are set, since `setTheme` is silent.
void ThemeEditorWidget::resetTo(const QString& theme)
{
  setTheme(theme);
  emit changed(themeJson());
}

void ThemeEditorWidget::onResetRequested()
{
  // Brightness is read before the reset replaces the document. A dark base leads to "dark", never
  // to "darker", which has its own button.
  resetTo(_document.isBaseThemeDark() ? "dark" : "light");
}

void ThemeEditorWidget::on_buttonResetDark_clicked()
{
  resetTo("dark");
}

void ThemeEditorWidget::on_buttonResetDarker_clicked()
{
  resetTo("darker");
}

void ThemeEditorWidget::on_buttonResetLight_clicked()
{
  resetTo("light");
}

void ThemeEditorWidget::onExportRequested()
{
  const QString path = SaveFileDialog(this, "Save Custom Theme", kThemeFilter, kThemeDirectoryKey, "btthm");
  // An empty path means the dialog was cancelled, which is no error and shows no warning.
  if (path.isEmpty())
  {
    return;
  }
  if (const auto written = WriteThemeFile(path, themeJson()); !written)
  {
    ShowWarning(this, "Error writing file", QString::fromStdString(written.error()));
  }
}

void ThemeEditorWidget::onImportRequested()
{
  const QString path = LoadFileDialog(this, "Load Custom Theme", kThemeFilter, kThemeDirectoryKey);
  if (path.isEmpty())
  {
    return;
  }
  const auto text = ReadThemeFile(path);
  // The file is read before anything is touched, so a failed read leaves the edited theme as it
  // was.
  if (!text)
  {
    ShowWarning(this, "Error reading file", QString::fromStdString(text.error()));
    return;
  }
  setThemeJson(*text);
  // Listeners get the text rebuilt from the cells, not the raw text of the file.
  emit changed(themeJson());
}
