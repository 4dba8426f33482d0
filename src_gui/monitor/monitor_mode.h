#pragma once

#include <QObject>

#include "mode_abstract.h"

class QWidget;

// The live monitor: shows a running executor's tree with its node statuses.
class MonitorMode : public QObject, public ModeAbstract
{
  Q_OBJECT

public:
  MonitorMode(DataController* dataController, ViewController* viewController, QObject* parent);

  QString name() const override;
  QString iconPath() const override;
  bool canExit(bool ask_confirmation) override;
  QWidget* leftPanel() override;
  QWidget* welcomeWidget() override;
  void prepareToShow() override;
  void prepareToHide() override;
  void onConfigRequested(TreeID treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance,
                         BtGraphics::ClickedArea area, int index) override;

private:
  // Both pages are placed, and then owned, by the main window's widget tree.
  QWidget* _left_panel;
  QWidget* _welcome_widget;
};
