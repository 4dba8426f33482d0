/*
 * Gets a line of text from a dialog or, in headless mode, from a process-wide queue that is
 * emptied in the order it was filled.
 */
#include "utils/text_input.h"

#include <QDebug>
#include <QInputDialog>
#include <QLineEdit>
#include <QStringList>

#include "utils/message_box.h"

namespace
{
// GUI thread only, like the dialog it stands in for.
QStringList& queuedAnswers()
{
  static QStringList answers;
  return answers;
}
}  // namespace

QString GetTextInput(QWidget* parent, const QString& title, const QString& label, const QString& preset)
{
  if (!IsHeadlessMode())
  {
    bool accepted = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, preset, &accepted);
    // Callers see an empty string both for a cancelled dialog and for an empty line that was
    // accepted.
    return accepted ? text : QString();
  }
  // takeFirst needs a non-empty list, hence the check. Each answer serves one question.
  const QString answer = queuedAnswers().isEmpty() ? QString() : queuedAnswers().takeFirst();
  qInfo() << "[headless]" << title << ":" << (answer.isEmpty() ? QString("no text entered") : answer);
  return answer;
}

void PresetTextInputAnswer(const QString& answer)
{
  queuedAnswers().append(answer);
}

void ClearTextInputAnswers()
{
  queuedAnswers().clear();
}
