#pragma once

#include <QStandardItemModel>
#include <QString>

#include <vantu2/expected.h>
#include <vantu2/monitor_protocol_payloads.h>

#include "monitor/widgets/blackboard_parser.h"

// The blackboard rows ("Key", "value") under one root row. Every reply updates the rows in
// place: matched by key, only differing texts rewritten, so views keep expansion and
// selection and an unchanged reply notifies nothing.
class BlackboardModel : public QStandardItemModel
{
  Q_OBJECT

public:
  explicit BlackboardModel(QObject* parent = nullptr);
  ~BlackboardModel() override;

  // A reply that cannot be shown leaves the rows as they are and gives the reason.
  vantu::Valid setBlackboard(const vantu::Monitor::Blackboard& blackboards);
  QStandardItem* getRootItem() const { return _root_item; }

  // Neither draggable nor editable.
  static QStandardItem* createItem();
  static QStandardItem* createBlackboardItem(const QString& text, bool isRoot, bool isTypeInfo);
  // Makes the rows under `parent` match `entry.children`, recursively.
  void updateFromEntry(QStandardItem* parent, const vantu::BlackboardEntry& entry);

private:
  QStandardItem* _root_item;
};
