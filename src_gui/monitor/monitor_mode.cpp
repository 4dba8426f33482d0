#include "monitor/monitor_mode.h"

#include <QWidget>

MonitorMode::MonitorMode(DataController* dataController, ViewController* viewController, QObject* parent)
  : QObject(parent)
  , ModeAbstract(dataController, viewController)
  , _left_panel(new QWidget)
  , _welcome_widget(new QWidget)
{
  _left_panel->setObjectName("monitorPanel");
  _welcome_widget->setObjectName("monitorWelcome");
  _flags |= AllLocked | AllNormalStyle | AllConfigable | ReorderOnStyle;
}

QString MonitorMode::name() const
{
  return "Monitor";
}

QString MonitorMode::iconPath() const
{
  return ":/resources/icons_svg/monitor-mode.svg";
}

// Nothing is connected yet, so nothing can be lost by leaving.
bool MonitorMode::canExit(bool)
{
  return true;
}

QWidget* MonitorMode::leftPanel()
{
  return _left_panel;
}

QWidget* MonitorMode::welcomeWidget()
{
  return _welcome_widget;
}

void MonitorMode::prepareToShow()
{
}

void MonitorMode::prepareToHide()
{
}

void MonitorMode::onConfigRequested(TreeID, BtGraphics::NodeId, vantu::NodeInstance::Ptr, BtGraphics::ClickedArea, int)
{
}
