#include "editor/save_target.h"

#include <QFileDialog>
#include <QFileInfo>

#include "utils/headless_file_answers.h"
#include "utils/message_box.h"

OverwriteRisk SaveTargetRisk(const QString& source, const QString& target, bool saveAs,
                             const std::set<QString>& projectFiles)
{
  if (target == source)
  {
    return OverwriteRisk::None;
  }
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

bool ConfirmOverwrite(QWidget* parent, const QString& path, bool foreign)
{
  const QString text = foreign ? QObject::tr("The file: [%1]\nalready exists. Do you want to overwrite?")
                               : QObject::tr("The file: [%1]\nis already loaded. Do you want to overwrite?");
  return ShowWarning(parent, QObject::tr("Overwrite file?"), text.arg(QFileInfo(path).fileName()),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::No;
}

QString AskSaveAsPath(QWidget* parent, const QString& proposed)
{
  const QString caption = QObject::tr("Save file as...");
  if (IsHeadlessMode())
  {
    return TakeFileDialogAnswer(caption);
  }
  return QFileDialog::getSaveFileName(parent, caption, proposed, QObject::tr("XML(*.xml)"));
}
