#include "replay/log_replay_mode.h"

#include <QWidget>

LogReplayMode::LogReplayMode(DataController* dataController, ViewController* viewController, QObject* parent)
  : QObject(parent)
  , ModeAbstract(dataController, viewController)
  , _left_panel(new QWidget)
  , _welcome_widget(new QWidget)
{
  _left_panel->setObjectName("replayPanel");
  _welcome_widget->setObjectName("replayWelcome");
  _flags |= AllLocked | AllNormalStyle | AllConfigable | ReorderOnStyle;
}

QString LogReplayMode::name() const
{
  return "Log Replay";
}

QString LogReplayMode::iconPath() const
{
  return ":/resources/icons_svg/log-green.svg";
}

bool LogReplayMode::canExit(bool)
{
  return true;
}

QWidget* LogReplayMode::leftPanel()
{
  return _left_panel;
}

QWidget* LogReplayMode::welcomeWidget()
{
  return _welcome_widget;
}

void LogReplayMode::prepareToHide()
{
}

void LogReplayMode::prepareToShow()
{
}

void LogReplayMode::onConfigRequested(TreeID, BtGraphics::NodeId, vantu::NodeInstance::Ptr, BtGraphics::ClickedArea,
                                      int)
{
}
