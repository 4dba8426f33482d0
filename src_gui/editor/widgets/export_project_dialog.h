#pragma once

#include <QDialog>
#include <QDir>
#include <QList>
#include <QModelIndex>
#include <QString>

#include <set>
#include <utility>

namespace Ui
{
class ExportProjectDialog;
}

// Where a project and copies of all its tree files are exported, and under which names. Clashing
// names are renamed in advance and shown red while they still clash, existing targets orange;
// OK is enabled only for a usable directory and unique names. The dialog writes nothing.
class ExportProjectDialog : public QDialog
{
  Q_OBJECT

public:
  // Roles of the table's cells.
  enum Role
  {
    TargetExists = Qt::UserRole,       // exported name (column 0)
    NameClashes = Qt::UserRole + 1,    // exported name (column 0)
    SourcePath = Qt::UserRole + 2,     // file name (column 1)
  };

  // The directory the last export went to, or the project file it wrote.
  static inline const QString kProjectDirKey = QStringLiteral("ExportProjectDialog::projectDir");

  ExportProjectDialog(const QString& projectpath, const QString& projectTitle, QWidget* parent);
  ~ExportProjectDialog() override;

  // One row per (source full path, has unsaved changes); true when some file has unsaved changes.
  bool addFiles(std::set<std::pair<QString, bool>> files);
  QString projectPath() const;
  // (source, target) of every file.
  std::set<std::pair<QString, QString>> filesToSave() const;
  bool openAfterSave() const;

private slots:
  void on_buttonBrowse_clicked();
  void on_lineEditPath_textChanged(const QString& text);
  void on_lineEditPath_editingFinished();
  void on_lineEditName_editingFinished();

private:
  // The directory that typed relative texts are resolved against.
  static QString baseDirectory();
  void onTableDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
  void updateProjectDir(const QString& path);
  void updateItemFullpath(int row);
  void updateAllFullpaths();
  void updateProjectFullpath();
  void updateDuplicateFileNames();
  void updateValidation();
  void colourRow(int row);

  Ui::ExportProjectDialog* ui;
  bool _check_name_change_flag = true;
  bool _has_valid_names = true;
  bool _has_valid_dir = false;
  QDir _project_dir;
};
