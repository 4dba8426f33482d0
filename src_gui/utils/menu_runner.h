#pragma once

#include <QString>

class QAction;
class QMenu;
class QPoint;

// Runs a menu of choices at a global position and returns the entry chosen (null for none).
// In headless mode no menu opens: the entry whose text is the oldest preset answer is
// triggered, else none is, and a "[headless]" log line names the choice.
QAction* RunMenu(QMenu& menu, const QPoint& globalPos);

void PresetMenuAnswer(const QString& entryText);
void ClearMenuAnswers();

// Opens a menu that holds its own widgets at a global position: modal, returning once it has
// closed; in headless mode it is only shown, so that nothing waits on it, and the call returns
// at once.
void OpenMenu(QMenu& menu, const QPoint& globalPos);
