/*
 * Stores all it knows about a hook in roles of a single item per row and finds rows by a linear
 * search for the uid. The tool tip is put together from two separately stored parts, the hook's
 * description and the note, so that either can change without the other being rebuilt.
 */
#include "monitor/widgets/hooks_model.h"

#include <QBrush>
#include <QColor>

namespace
{
constexpr int kNoteRole = Qt::UserRole + 1;
constexpr int kHookTipRole = Qt::UserRole + 2;
}  // namespace

using vantu::Monitor::Hook;

HooksModel::HooksModel(QObject* parent) : QStandardItemModel(0, 1, parent)
{
}

QString HooksModel::modeText(const Hook& hook)
{
  // A status other than SUCCESS reads as a forced failure, and each mode other than REPLACE as
  // interactive.
  if (hook.mode == Hook::REPLACE)
  {
    return hook.desired_status == BT::NodeStatus::SUCCESS ? tr("Force Success") : tr("Force Failure");
  }
  return tr("Interactive");
}

void HooksModel::setHook(const Hook& hook, const QString& treeName, const QString& nodeName)
{
  QStandardItem* row = nullptr;
  if (const int found = rowOf(hook.node_uid); found >= 0)
  {
    row = item(found);
  }
  else
  {
    row = new QStandardItem;
    appendRow(row);
  }
  const QString text = treeName + "/" + nodeName;
  row->setData(text, Qt::EditRole);
  row->setData(static_cast<int>(hook.node_uid), Qt::UserRole);
  // The first arg() fills the lowest marker, %0, with the uid. The second fills %1, %2 and %4 in
  // one pass, so a percent sign in a tree or node name is not taken for a marker.
  row->setData(QString("%4\nuid: %0\nMode:%1\nRepeat:%2")
                 .arg(hook.node_uid)
                 .arg(modeText(hook), hook.remove_when_done ? tr("Once") : tr("Always"), text),
               kHookTipRole);
  // A note set earlier is still in its role, so an updated row keeps it.
  updateToolTip(row);
}

void HooksModel::removeHook(vantu::UID uid)
{
  if (const int row = rowOf(uid); row >= 0)
  {
    removeRow(row);
  }
}

void HooksModel::setNote(vantu::UID uid, const QString& note)
{
  const int row = rowOf(uid);
  if (row < 0)
  {
    return;
  }
  QStandardItem* hookItem = item(row);
  // An invalid QVariant clears the role, which gives the row its normal colour back.
  hookItem->setData(note.isEmpty() ? QVariant() : QVariant(note), kNoteRole);
  hookItem->setData(note.isEmpty() ? QVariant() : QVariant(QBrush(Qt::gray)), Qt::ForegroundRole);
  updateToolTip(hookItem);
}

int HooksModel::rowOf(vantu::UID uid) const
{
  for (int row = 0; row < rowCount(); ++row)
  {
    if (item(row)->data(Qt::UserRole).toUInt() == uid)
    {
      return row;
    }
  }
  return -1;
}

vantu::UID HooksModel::uidAt(int row) const
{
  // The row must exist, since item() gives null outside the table.
  return item(row)->data(Qt::UserRole).toUInt();
}

void HooksModel::markWaiting(vantu::UID uid)
{
  if (const int row = rowOf(uid); row >= 0)
  {
    // Marks from earlier stops stay until clearMarks is called.
    item(row)->setData(QColor(Qt::red), Qt::DecorationRole);
  }
}

void HooksModel::clearMarks()
{
  for (int row = 0; row < rowCount(); ++row)
  {
    item(row)->setData(QVariant(), Qt::DecorationRole);
  }
}

void HooksModel::updateToolTip(QStandardItem* hookItem) const
{
  const QString tip = hookItem->data(kHookTipRole).toString();
  const QString note = hookItem->data(kNoteRole).toString();
  hookItem->setToolTip(note.isEmpty() ? tip : tip + "\n" + note);
}
