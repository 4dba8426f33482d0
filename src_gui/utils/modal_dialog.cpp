#include "utils/modal_dialog.h"

#include <QDebug>
#include <QDialog>

#include <deque>

#include "utils/message_box.h"

namespace
{
// GUI thread only, like the dialogs it stands in for.
std::deque<ModalDialogAnswer>& queuedAnswers()
{
  static std::deque<ModalDialogAnswer> answers;
  return answers;
}
}  // namespace

int RunModalDialog(QDialog& dialog)
{
  if (!IsHeadlessMode())
  {
    return dialog.exec();
  }
  int result = QDialog::Rejected;
  if (!queuedAnswers().empty())
  {
    // Taken off first: the answer may run a nested dialog that takes the next one.
    const ModalDialogAnswer answer = std::move(queuedAnswers().front());
    queuedAnswers().pop_front();
    result = answer(dialog);
  }
  qInfo() << "[headless]" << dialog.windowTitle() << ":" << (result == QDialog::Accepted ? "accepted" : "rejected");
  dialog.done(result);
  return result;
}

void PresetModalDialogAnswer(ModalDialogAnswer answer)
{
  queuedAnswers().push_back(std::move(answer));
}

void ClearModalDialogAnswers()
{
  queuedAnswers().clear();
}
