#pragma once

#include <QString>

class QWidget;

// One line of text from the user; empty when cancelled. In headless mode no window opens: the
// answer is the oldest one a test preset, else empty, and a "[headless]" log line names it.
QString GetTextInput(QWidget* parent, const QString& title, const QString& label, const QString& preset);

void PresetTextInputAnswer(const QString& answer);
void ClearTextInputAnswers();
