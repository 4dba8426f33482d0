#include "session_dialog.h"

#include <QComboBox>
#include <QDebug>
#include <QInputDialog>

#include "headless_mode.h"

std::optional<qsizetype> ChooseSessionWithDialog(const QStringList& dates)
{
  const QString title = QStringLiteral("Choose session");
  if (IsHeadlessMode())
  {
    qInfo() << "[headless]" << title << ":" << dates.value(0);
    return 0;
  }
  QInputDialog dialog(nullptr, Qt::SubWindow);
  dialog.setWindowTitle(title);
  dialog.setLabelText(QStringLiteral("Select the time which the session started"));
  dialog.setComboBoxItems(dates);
  dialog.setComboBoxEditable(false);
  if (dialog.exec() != QDialog::Accepted)
  {
    return std::nullopt;
  }
  // By index, not by text: sessions that started at the same time, or at no readable time,
  // show the same text.
  const auto* items = dialog.findChild<QComboBox*>();
  return items ? std::optional<qsizetype>(items->currentIndex()) : std::nullopt;
}
