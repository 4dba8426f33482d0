#pragma once

#include <functional>

class QDialog;

// What a test answers for the next modal dialog in headless mode: it may work the dialog's
// widgets and returns the result code the dialog closes with.
using ModalDialogAnswer = std::function<int(QDialog& dialog)>;

// Runs the dialog modally and returns its result. In headless mode no window opens: the oldest
// preset answer closes the dialog, else it is rejected as if closed at once; either way a
// "[headless]" log line names the dialog and its result. The dialog's accepted or rejected
// signal is emitted in both modes.
int RunModalDialog(QDialog& dialog);

void PresetModalDialogAnswer(ModalDialogAnswer answer);
void ClearModalDialogAnswers();
