#pragma once

#include <QStandardItemModel>
#include <QString>

#include <vantu2/basic_types.h>
#include <vantu2/monitor_protocol_hook.h>

// The rows of the hooks table, one per node uid (kept in Qt::UserRole): "tree/node" as text and
// the hook's mode and repetition in the tool tip. A row can carry a note (a hook the executor
// does not hold, and why): it is then greyed and the note ends its tool tip.
class HooksModel : public QStandardItemModel
{
  Q_OBJECT

public:
  explicit HooksModel(QObject* parent = nullptr);

  // Adds the node's row at the bottom, or updates it in place.
  void setHook(const vantu::Monitor::Hook& hook, const QString& treeName, const QString& nodeName);
  void removeHook(vantu::UID uid);
  // An empty note restores the plain row; nothing for a node without a row.
  void setNote(vantu::UID uid, const QString& note);
  // The first row from the top that holds the uid; -1 when none does.
  int rowOf(vantu::UID uid) const;
  vantu::UID uidAt(int row) const;
  // Marks the row of the node the executor waits at (red).
  void markWaiting(vantu::UID uid);
  void clearMarks();

  // "Force Success", "Force Failure" or "Interactive".
  static QString modeText(const vantu::Monitor::Hook& hook);

private:
  void updateToolTip(QStandardItem* item) const;
};
