#pragma once

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <deque>
#include <functional>

#include "editor/project_dialogs.h"
#include "editor/widgets/export_project_dialog.h"
#include "editor/widgets/save_project_dialog.h"

namespace test_support
{
// Answers the project questions from queues and lets a test fill the dialogs as a user would;
// counts what it was asked. Without an answer it says Cancel, No, or "not accepted".
class FakeProjectDialogs : public ProjectDialogs
{
public:
  std::deque<UnsavedChoice> unsavedAnswers;
  std::deque<bool> exportUnsavedAnswers;
  std::deque<bool> overwriteAnswers;
  std::function<bool(SaveProjectDialog&)> onSave;
  std::function<bool(ExportProjectDialog&)> onExport;

  int unsavedAsked = 0;
  int exportUnsavedAsked = 0;
  QStringList overwriteAsked;
  int saveRuns = 0;
  int exportRuns = 0;

  UnsavedChoice askUnsavedChanges(QWidget*) override
  {
    ++unsavedAsked;
    return take(unsavedAnswers, UnsavedChoice::Cancel);
  }
  bool confirmExportUnsaved(QWidget*) override
  {
    ++exportUnsavedAsked;
    return take(exportUnsavedAnswers, false);
  }
  bool confirmExportOverwrite(QWidget*, const QStringList& existing) override
  {
    overwriteAsked += existing;
    return take(overwriteAnswers, false);
  }
  bool runSaveDialog(SaveProjectDialog& dialog) override
  {
    ++saveRuns;
    return onSave && onSave(dialog);
  }
  bool runExportDialog(ExportProjectDialog& dialog) override
  {
    ++exportRuns;
    return onExport && onExport(dialog);
  }

  // Types `text` into the dialog's field `field`, leaves it and presses OK: whether OK took it.
  static bool typeAndAccept(QDialog& dialog, const char* field, const QString& text)
  {
    auto* edit = dialog.findChild<QLineEdit*>(field);
    edit->setText(text);
    emit edit->editingFinished();
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
  }

private:
  template <typename T>
  static T take(std::deque<T>& answers, T fallback)
  {
    if (answers.empty())
    {
      return fallback;
    }
    const T answer = answers.front();
    answers.pop_front();
    return answer;
  }
};
}  // namespace test_support
