#pragma once

#include <QDialog>

namespace Ui
{
class ShortcutsDialog;
}

// A read-only list of the program's main keyboard shortcuts, sized to show all of them.
class ShortcutsDialog : public QDialog
{
  Q_OBJECT

public:
  explicit ShortcutsDialog(QWidget* parent);
  ~ShortcutsDialog() override;

private:
  void populateShortcuts();

  Ui::ShortcutsDialog* ui;
};
