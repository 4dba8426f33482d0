#pragma once

#include <QStandardItemModel>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <unordered_map>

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

  // A reply that cannot be shown leaves the rows as they are and gives the reason. Otherwise the
  // values not shown ("blackboard/key (reason)"), whose rows say why instead of a value.
  vantu::Expected<QStringList> setBlackboard(const vantu::Monitor::Blackboard& blackboards);
  QStandardItem* getRootItem() const { return _root_item; }

  // Neither draggable nor editable.
  static QStandardItem* createItem();
  static QStandardItem* createBlackboardItem(const QString& text, bool isRoot, bool isTypeInfo);

private:
  // What one row shows, kept beside its items: a poll is compared with it rather than with
  // the items, whose every read copies a value.
  struct ShownRow
  {
    QStandardItem* key = nullptr;
    // None for the root item.
    QStandardItem* value = nullptr;
    std::string text;
    bool italic = false;
    std::unordered_map<std::string, std::unique_ptr<ShownRow>> children;
  };

  // Makes the rows under `parent` match `entry.children`, recursively.
  void updateFromEntry(ShownRow& parent, const vantu::BlackboardEntry& entry);

  QStandardItem* _root_item;
  ShownRow _shown;
};
