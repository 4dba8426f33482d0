/*
 * Keeps one process-wide queue of paths, from which each headless dialog takes the oldest.
 */
#include "utils/headless_file_answers.h"

#include <QDebug>
#include <QStringList>

namespace
{

// GUI thread only, like the dialogs it stands in for.
QStringList& queuedAnswers()
{
  // Lives until the program ends, so unused answers carry over to later dialogs unless they are
  // cleared.
  static QStringList answers;
  return answers;
}

}  // namespace

void PresetFileDialogAnswer(const QString& path)
{
  queuedAnswers().append(path);
}

void ClearFileDialogAnswers()
{
  queuedAnswers().clear();
}

QString TakeFileDialogAnswer(const QString& caption)
{
  if (queuedAnswers().isEmpty())
  {
    qInfo() << "[headless]" << caption << ":" << "file dialog not shown, no file chosen";
    return {};
  }
  const QString answer = queuedAnswers().takeFirst();
  qInfo() << "[headless]" << caption << ":" << answer;
  return answer;
}
