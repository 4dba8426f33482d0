#pragma once

#include <QDialog>
#include <QString>

#include <set>
#include <utility>

namespace Ui
{
class SaveProjectDialog;
}

// Where a project file is saved and which of its modified tree files are saved with it. The path
// is checked as it is typed, OK is enabled only for a usable one; the dialog writes nothing.
class SaveProjectDialog : public QDialog
{
  Q_OBJECT

public:
  SaveProjectDialog(const QString& projectpath, const QString& projectName, QWidget* parent);
  ~SaveProjectDialog() override;

  // One row per (full path, modified); only modified files can be chosen, all of them at first.
  void addFiles(std::set<std::pair<QString, bool>> files);
  std::set<QString> filesToSave() const;
  // The file to write as the check resolved it; the typed text while nothing was checked.
  QString projectPath() const;

private slots:
  void on_buttonBrowse_clicked();
  void on_lineEditPath_textChanged(const QString& text);
  void on_lineEditPath_editingFinished();

private:
  bool pathRefused() const;

  Ui::SaveProjectDialog* ui;
};
