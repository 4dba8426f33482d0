#pragma once

#include <QDialog>
#include <QString>

namespace Ui
{
class PreferenceDialog;
}

struct PreferenceDialogImpl;

// The user-facing settings in four tabs. Every setting is read when the dialog is built and
// written on OK, except the theme: a theme choice or custom-theme edit is stored at once and
// announced with `themeChanged`, and Cancel stores back the theme found at opening.
class PreferenceDialog : public QDialog
{
  Q_OBJECT

public:
  explicit PreferenceDialog(QWidget* parent);
  ~PreferenceDialog() override;

  // 0 "General", 1 "Editor", 2 "Monitor", 3 "Telemetry".
  void setTab(int index);
  // "dark", "darker" or "light" when one of those is checked, else "custom".
  QString currentThemeName() const;
  // Any name but the three built-in ones checks the custom choice.
  void selectTheme(const QString& name);

signals:
  void themeChanged();

public slots:
  // The custom choice is offered exactly while a custom style is stored.
  void onCustomThemeChanged(const QString& custom_style_text);
  void onEditThemeRequested();
  void on_PreferenceDialog_accepted();
  void on_PreferenceDialog_rejected();

private:
  void storeCustomTheme(const QString& custom_style_text);

  Ui::PreferenceDialog* ui;
  PreferenceDialogImpl* _p;
};
