/*
 * Gets a path from a Qt dialog, or from the queued answers in headless mode, and stores its
 * directory in QSettings for the next dialog with the same key. An empty path means cancelled and
 * leaves the stored directory alone. Saving goes on to enforce a suffix and may ask a second
 * question, so it can return empty text even after the directory was stored.
 */
#include "utils/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "utils/headless_file_answers.h"
#include "utils/message_box.h"

namespace
{

QString startDirectory(const QString& settings_name, const QString* dir_path)
{
  // Only a null pointer selects the stored directory; an empty text passed by pointer is used as
  // it is.
  return dir_path ? *dir_path : StoredDialogDirectory(settings_name);
}

void rememberDirectory(const QString& settings_name, const QString& directory)
{
  QSettings().setValue(settings_name, directory);
}

}  // namespace

QString StoredDialogDirectory(const QString& settings_name)
{
  return QSettings().value(settings_name, QDir::currentPath()).toString();
}

QString LoadFileDialog(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& settings_name, QString* selected_filter, const QString* dir_path)
{
  // The headless branch does not touch `selected_filter`, so the caller then reads back the value
  // it passed in.
  const QString path = IsHeadlessMode()
                           ? TakeFileDialogAnswer(caption)
                           : QFileDialog::getOpenFileName(parent, caption,
                                                          startDirectory(settings_name, dir_path),
                                                          filter, selected_filter);
  if (!path.isEmpty())
  {
    rememberDirectory(settings_name, QFileInfo(path).absolutePath());
  }
  return path;
}

QString SaveFileDialog(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& settings_name, const QString& force_suffix, const QString* dir_path)
{
  QString path = IsHeadlessMode() ? TakeFileDialogAnswer(caption)
                                  : QFileDialog::getSaveFileName(parent, caption,
                                                                 startDirectory(settings_name, dir_path),
                                                                 filter);
  if (path.isEmpty())
  {
    return {};
  }
  rememberDirectory(settings_name, QFileInfo(path).absolutePath());
  // The comparison is case-sensitive and looks only at what follows the last dot. With "xml" as
  // suffix, "tree.xml" is returned as it is, "tree.XML" becomes "tree.XML.xml" and "tree.v2"
  // becomes "tree.v2.xml".
  if (QFileInfo(path).suffix() == force_suffix)
  {
    return path;
  }

  path += QLatin1Char('.') + force_suffix;
  // The dialog asked about the name as typed; the suffixed name is a different file.
  if (QFileInfo::exists(path))
  {
    const auto answer = ShowQuestion(
        parent, caption,
        QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Closing the question counts as a refusal too, and the caller sees the same empty text as for
    // a cancelled dialog.
    if (answer != QMessageBox::Yes)
    {
      return {};
    }
  }
  return path;
}

QString SaveDirDialog(QWidget* parent, const QString& caption, const QString& settings_name,
                      const QString* dir_path)
{
  const QString directory = IsHeadlessMode()
                                ? TakeFileDialogAnswer(caption)
                                : QFileDialog::getExistingDirectory(parent, caption,
                                                                    startDirectory(settings_name, dir_path),
                                                                    QFileDialog::ShowDirsOnly);
  if (!directory.isEmpty())
  {
    rememberDirectory(settings_name, directory);
  }
  return directory;
}
