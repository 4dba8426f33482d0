#include "update_notice_box.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

namespace vantu
{
bool AskToHideUpdateNotice(QWidget* parent, const QString& richText)
{
  // On the heap: the parent may go while the box runs its own event loop.
  const QPointer<QMessageBox> box =
    new QMessageBox(QMessageBox::Question, QGuiApplication::applicationDisplayName(), richText, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::RichText);
  box->setCheckBox(new QCheckBox(QStringLiteral("Do not show again for this version.")));
  box->exec();
  if (!box)
  {
    return false;
  }
  const bool hide = box->checkBox()->isChecked();
  delete box;
  return hide;
}
}  // namespace vantu
