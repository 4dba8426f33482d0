#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include "utils/theme_document.h"

class ColorSelectorWidget;
class QTableWidget;

namespace Ui
{
class ThemeEditorWidget;
}

// Edits a whole theme: the colours of its tables of cells, resets to the built-in themes,
// and ".btthm" export and import. Every change by the user emits `changed` with the theme JSON.
class ThemeEditorWidget : public QWidget
{
  Q_OBJECT

public:
  // Starts from the theme of that name ("custom": the stored custom style); emits nothing.
  explicit ThemeEditorWidget(const QString& theme, QWidget* parent = nullptr);
  ~ThemeEditorWidget() override;

  void setTheme(const QString& theme);
  // Text that is not JSON gives the empty theme; emits nothing.
  void setThemeJson(const QString& themeText);
  // The edited theme with the cells' colours and the values derived from them.
  QString themeJson();

signals:
  void changed(QString themeText);

public slots:
  void onColorChanged();
  // Back to the built-in theme of the base theme's brightness.
  void onResetRequested();
  void onExportRequested();
  void onImportRequested();
  void on_buttonResetDark_clicked();
  void on_buttonResetDarker_clicked();
  void on_buttonResetLight_clicked();

private:
  void setupTables();
  void addColorRow(QTableWidget* table, const QString& label, const QString& key);
  void addPortLineRow(QTableWidget* table, const QString& label, const QString& textKey,
                      const QString& backgroundKey, const QString& borderKey);
  ColorSelectorWidget* createColorWidget(QTableWidget* table, int row, int column);
  void loadColorsFromJson();
  void resetTo(const QString& theme);

  Ui::ThemeEditorWidget* ui;
  ThemeDocument _document;
  // Set while the cells take a loaded theme's colours, which is no edit.
  bool _loading = false;
  QMap<QString, ColorSelectorWidget*> _color_widgets;
};
