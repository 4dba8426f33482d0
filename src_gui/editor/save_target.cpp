/*
 * Works out where a save goes and what has to be asked before it. SaveTargetRisk sorts the target
 * into a kind of risk, ConfirmOverwrite puts the matching question, and the other functions find
 * the path and the folder to propose. AskSaveAsPath and ProposedSaveFolder share the last used
 * folder through the application settings.
 */
#include "editor/save_target.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

#include "editor/tree_file_writer.h"

#include "utils/headless_file_answers.h"
#include "utils/message_box.h"

OverwriteRisk SaveTargetRisk(const QString& source, const QString& target, bool saveAs,
                             const std::set<QString>& projectFiles)
{
  // Tested first, because the source is normally among the project's files itself and saving in
  // place needs no question.
  if (target == source)
  {
    return OverwriteRisk::None;
  }
  // Tested before the disk and for a save-as too, so a project file that also exists on disk
  // counts as ProjectFile.
  if (projectFiles.contains(target))
  {
    return OverwriteRisk::ProjectFile;
  }
  if (!saveAs && QFileInfo::exists(target))
  {
    return OverwriteRisk::ForeignFile;
  }
  return OverwriteRisk::None;
}

bool ConfirmOverwrite(QWidget* parent, const QString& path, bool foreign, bool unsavedChanges)
{
  QString text = QObject::tr("The file: [%1]\nis already loaded. Do you want to overwrite?");
  if (foreign)
  {
    text = QObject::tr("The file: [%1]\nalready exists. Do you want to overwrite?");
  }
  else if (unsavedChanges)
  {
    text = QObject::tr("The file: [%1]\nis already loaded and has unsaved changes, which will be lost.\n"
                       "Do you want to overwrite?");
  }
  // A box closed without an answer keeps what is there.
  return ShowWarning(parent, QObject::tr("Overwrite file?"), text.arg(QFileInfo(path).fileName()),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString AskSaveAsPath(QWidget* parent, const QString& proposed)
{
  const QString caption = QObject::tr("Save file as...");
  const QString path = IsHeadlessMode()
                         ? TakeFileDialogAnswer(caption)
                         : QFileDialog::getSaveFileName(parent, caption, proposed, QObject::tr("XML(*.xml)"));
  // A cancelled dialog leaves the remembered folder as it was.
  if (!path.isEmpty())
  {
    QSettings().setValue(kLastSaveFolderKey, QFileInfo(path).absolutePath());
  }
  return path;
}

QString ProposedSaveFolder(const QString& projectPath, const std::set<QString>& projectFiles)
{
  if (!projectPath.isEmpty())
  {
    return QFileInfo(projectPath).absolutePath();
  }
  // New files lie among the resources, which nothing is written to.
  const auto onDisk = std::ranges::find_if(projectFiles, [](const QString& file) { return !file.startsWith(':'); });
  // The set is sorted, so this is the lowest path in order, not the file opened first.
  if (onDisk != projectFiles.end())
  {
    return QFileInfo(*onDisk).absolutePath();
  }
  const QString lastFolder = QSettings().value(kLastSaveFolderKey).toString();
  if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
  {
    return QFileInfo(lastFolder).absoluteFilePath();
  }
  return QDir::homePath();
}

QString SaveAsProposal(const QString& filePath, const QString& folder)
{
  const QString target = PlainSaveTarget(filePath);
  // A resource path keeps only the target's file name: t.xml with the folder /work gives
  // /work/t.xml. Any other file is proposed at its full target path.
  return filePath.startsWith(':') ? QDir(folder).filePath(QFileInfo(target).fileName()) : target;
}
