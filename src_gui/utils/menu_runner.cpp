/*
 * Shows menus modally, or in headless mode picks the entry from a first-in, first-out queue of
 * texts, which must be filled before the RunMenu call that uses it.
 */
#include "utils/menu_runner.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QPoint>
#include <QStringList>

#include "utils/message_box.h"

namespace
{
// GUI thread only, like the menus they stand in for.
QStringList& queuedAnswers()
{
  static QStringList answers;
  return answers;
}
}  // namespace

QAction* RunMenu(QMenu& menu, const QPoint& globalPos)
{
  if (!IsHeadlessMode())
  {
    return menu.exec(globalPos);
  }
  // The answer is used up even when no entry matches: with "A" and "B" queued, a menu without "A"
  // chooses nothing and the next one gets "B".
  const QString answer = queuedAnswers().isEmpty() ? QString() : queuedAnswers().takeFirst();
  QAction* chosen = nullptr;
  for (QAction* action : menu.actions())
  {
    // An empty answer, as from an empty queue, must not match an entry without text.
    if (!answer.isEmpty() && !action->isSeparator() && action->text() == answer)
    {
      chosen = action;
      break;
    }
  }
  qInfo() << "[headless]" << menu.title() << ":" << (chosen ? answer : QString("no entry chosen"));
  if (chosen != nullptr)
  {
    chosen->trigger();
  }
  return chosen;
}

void PresetMenuAnswer(const QString& entryText)
{
  queuedAnswers().append(entryText);
}

void ClearMenuAnswers()
{
  queuedAnswers().clear();
}

void OpenMenu(QMenu& menu, const QPoint& globalPos)
{
  if (IsHeadlessMode())
  {
    menu.popup(globalPos);
    return;
  }
  menu.exec(globalPos);
}
