/*
 * Checks a ThemeEditorWidget through its colour cells, reset buttons, and file import and export.
 * An edit leaves the editor as a changed signal carrying the theme's JSON, while a theme set from
 * outside updates the cells in silence. Colour and file dialogs are answered by presets, which a
 * test registers before the click or call that opens the dialog. The fixture clears the presets
 * both before and after a test, so that an unused answer cannot reach the next one.
 */
#include <QColorDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "editor/file_fixture.h"
#include "stylesheet.h"
#include "test_support.h"
#include "utils/headless_file_answers.h"
#include "utils/modal_dialog.h"
#include "utils/theme_file.h"
#include "widgets/color_selector_widget.h"
#include "widgets/theme_editor_widget.h"

namespace
{

class ThemeEditorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    QSettings().clear();
    ClearModalDialogAnswers();
    ClearFileDialogAnswers();
  }
  void TearDown() override
  {
    ClearModalDialogAnswers();
    ClearFileDialogAnswers();
  }

  // The cell of a row label, in the column of that table.
  static ColorSelectorWidget* cell(const ThemeEditorWidget& editor, const char* table, int row, int column = 1)
  {
    // The cell widget is a container and the selector lies inside it, hence the second lookup.
    return editor.findChild<QTableWidget*>(table)->cellWidget(row, column)->findChild<ColorSelectorWidget*>();
  }
  static QString member(const QString& json, const char* section, const char* key)
  {
    return QJsonDocument::fromJson(json.toUtf8())[section][key].toString();
  }

  QTemporaryDir _dir;
};

}  // namespace

TEST_F(ThemeEditorTest, LoadingEmitsNothingAndEachResetEmitsOnce)
{
  ThemeEditorWidget editor("light");
  QSignalSpy changed(&editor, &ThemeEditorWidget::changed);
  EXPECT_EQ(editor.findChildren<ColorSelectorWidget*>().size(), 25);
  EXPECT_EQ(cell(editor, "tableNode", 0)->color(), QColor("#f4f8f8"));
  EXPECT_EQ(cell(editor, "tablePortLine", 3, 3)->color(), QColor("#cc0000"));  // invalid border

  // This call and the next swap the whole theme without a signal, so code that pushes a theme into
  // the editor does not get it echoed back.
  editor.setTheme("dark");
  editor.setThemeJson(ThemeJsonText("darker", ":/resources"));
  EXPECT_EQ(changed.count(), 0);

  editor.findChild<QPushButton*>("buttonResetDark")->click();
  // Stops the test on failure, since the next line reads the first emission.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(member(changed.first().first().toString(), "NodeStyle", "GradientColor2"), "#1a1f36");
  editor.findChild<QPushButton*>("buttonResetLight")->click();
  EXPECT_EQ(changed.count(), 2);
  editor.onResetRequested();
  EXPECT_EQ(changed.count(), 3);
  EXPECT_EQ(QJsonDocument::fromJson(changed.last().first().toString().toUtf8())["theme"].toString(), "light");
}

TEST_F(ThemeEditorTest, EveryColourTriedInTheDialogShowsAndCancelRestoresTheFirst)
{
  ThemeEditorWidget editor("dark");
  ColorSelectorWidget* fill = cell(editor, "tableNode", 0);
  const QColor before = fill->color();
  QSignalSpy changed(&editor, &ThemeEditorWidget::changed);
  // Runs while the colour dialog is open. Red and green each emit a change, and the cancel emits a
  // third that puts the first colour back.
  PresetModalDialogAnswer([](QDialog& dialog) {
    // A cast to a reference throws if another kind of dialog was opened.
    auto& colors = dynamic_cast<QColorDialog&>(dialog);
    EXPECT_TRUE(colors.testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_TRUE(colors.testOption(QColorDialog::DontUseNativeDialog));
    colors.setCurrentColor(Qt::red);
    colors.setCurrentColor(Qt::green);
    return QDialog::Rejected;
  });
  fill->click();
  EXPECT_EQ(changed.count(), 3);
  EXPECT_EQ(fill->color(), before);

  PresetModalDialogAnswer([](QDialog& dialog) {
    dynamic_cast<QColorDialog&>(dialog).setCurrentColor(QColor(1, 2, 3, 128));
    return QDialog::Accepted;
  });
  fill->click();
  EXPECT_EQ(fill->color(), QColor(1, 2, 3, 128));
  EXPECT_EQ(member(editor.themeJson(), "NodeStyle", "GradientColor0"), "rgba(1,2,3,0.50)");
}

TEST_F(ThemeEditorTest, ATranslucentCellPaintsACheckerboard)
{
  ColorSelectorWidget selector;
  selector.resize(24, 24);
  selector.setColor(Qt::transparent);
  const QImage image = selector.grab().toImage();
  // Plain stripes could not pass: (6, 2) differs both from (2, 2) in its row and from (6, 6) in
  // its column.
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(6, 2), QColor(192, 192, 192));
  EXPECT_EQ(image.pixelColor(6, 6), QColor(Qt::white));

  selector.setColor(Qt::blue);
  EXPECT_EQ(selector.grab().toImage().pixelColor(6, 2), QColor(Qt::blue));
}

TEST_F(ThemeEditorTest, ExportWritesTheThemeAndImportTakesItBack)
{
  ThemeEditorWidget editor("light");
  // Given without a suffix; the export adds .btthm.
  const QString path = _dir.filePath("mine");
  PresetFileDialogAnswer(path);
  editor.onExportRequested();
  const QByteArray exported = test_support::readFile(path + ".btthm");
  EXPECT_EQ(QString::fromUtf8(exported), editor.themeJson());

  // Makes the light fill seen later a proof of the import. It comes before the spy, so the one
  // change counted is the import's.
  editor.setTheme("dark");
  QSignalSpy changed(&editor, &ThemeEditorWidget::changed);
  PresetFileDialogAnswer(path + ".btthm");
  editor.onImportRequested();
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(cell(editor, "tableNode", 0)->color(), QColor("#f4f8f8"));
}

TEST_F(ThemeEditorTest, FilesThatAreNotThemesAndFailedExportsAreReported)
{
  ThemeEditorWidget editor("dark");
  QSignalSpy changed(&editor, &ThemeEditorWidget::changed);
  QByteArray huge(kMaxThemeFileSize + 1, ' ');
  for (const QString& path : {test_support::writeFile(_dir, "notes.btthm", "shopping list"),
                              test_support::writeFile(_dir, "huge.btthm", huge), _dir.filePath("missing.btthm")})
  {
    // A new capture each time, so the message for one path cannot satisfy the check for the next.
    test_support::LogCapture log;
    PresetFileDialogAnswer(path);
    editor.onImportRequested();
    EXPECT_TRUE(log.contains("Error reading file")) << path.toStdString();
  }
  EXPECT_EQ(changed.count(), 0);
  // The fill is still that of the dark theme, so a refused file leaves the cells as they were.
  EXPECT_EQ(cell(editor, "tableNode", 0)->color(), QColor("#2b3558"));

  test_support::LogCapture log;
  PresetFileDialogAnswer(_dir.filePath("no/such/dir/theme.btthm"));
  editor.onExportRequested();
  EXPECT_TRUE(log.contains("Error writing file"));
}
