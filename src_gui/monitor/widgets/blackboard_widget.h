#pragma once

#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <vantu2/monitor_protocol_payloads.h>

class BlackboardModel;
class FilterModel;

namespace Ui
{
class BlackboardWidget;
}

// The monitor's blackboard panel: the watched trees' blackboards as a tree of keys and values,
// sorted by key, with a key filter. Rows keep their expansion from reply to reply; new rows
// show expanded. A reply that cannot be shown keeps the previous rows and names the reason.
class BlackboardWidget : public QWidget
{
  Q_OBJECT

public:
  explicit BlackboardWidget(QWidget* parent = nullptr);
  ~BlackboardWidget() override;

  // Expands `index` and every row below it.
  void expandRecursively(const QModelIndex& index);

public slots:
  // Connected to `ZMQCommunicationManager::blackboardReady`.
  void onBlackboardReady(const vantu::Monitor::Blackboard& blackboards);
  void on_leFilter_textChanged(const QString& text);
  void on_btnExpandAll_clicked();
  // Leaves the blackboards open with their first-level keys shown.
  void on_btnCollapseAll_clicked();
  // Closes an open row alone, or opens a closed one with its whole branch.
  void onTreeViewDoubleClicked(const QModelIndex& index);

private:
  void expandInserted(const QModelIndex& parent, int first, int last);

  Ui::BlackboardWidget* ui;
  BlackboardModel* _model;
  FilterModel* _proxy;
  // Rows the filter brings back are not new: they keep the state they had.
  bool _filtering = false;
};
