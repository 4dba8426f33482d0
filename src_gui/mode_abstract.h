#pragma once

#include <QList>
#include <QString>

#include <bt_graphics/bt_types.h>
#include <vantu2/node_instance.h>

#include "definitions.h"

class DataController;
class QAction;
class QWidget;
class ViewController;

// One tool button that a mode wants while it is current: a side-bar button when `General`,
// otherwise a button over the canvas area. The action is the mode's; its text, tool tip,
// enabled state and menu drive the button.
struct ButtonAction
{
  enum Section
  {
    Top = 0,
    Bottom = 1
  };

  // Without a light-theme icon the dark one serves both themes.
  ButtonAction(int section, QString iconPath, QAction* action, bool general)
    : ButtonAction(section, iconPath, iconPath, action, general)
  {
  }

  ButtonAction(int section, QString iconPath, QString iconPathLight, QAction* action, bool general)
    : Position(static_cast<Section>(section))
    , IconPath(std::move(iconPath))
    , IconPathLight(std::move(iconPathLight))
    , Action(action)
    , General(general)
  {
  }

  Section Position;
  QString IconPath;
  QString IconPathLight;
  QAction* Action;
  bool General;
};

// What the main window knows of a mode. A mode derives from QObject first and from this
// second; it is destroyed as a QObject through its parent, never through this interface.
class ModeAbstract
{
public:
  ModeAbstract(DataController* dataController, ViewController* viewController)
    : _data_controller(dataController)
    , _view_controller(viewController)
  {
  }

  // Unique; selects the mode by name and is stored under "APP::Mode".
  virtual QString name() const = 0;
  virtual QString iconPath() const = 0;
  // Called once, when the main window adds the mode, after its panels are placed.
  virtual void init() {}
  // With `ask_confirmation` false the mode answers without asking the user.
  virtual bool canExit(bool ask_confirmation) = 0;
  virtual void clear() {}
  // Never null.
  virtual QWidget* leftPanel() = 0;
  virtual QWidget* rightPanel() { return nullptr; }
  virtual QWidget* welcomeWidget() = 0;
  virtual QWidget* footerWidget() { return nullptr; }
  // Last step of becoming current: per-visibility connections are made here.
  virtual void prepareToShow() = 0;
  // The mode is left (after `canExit` agreed): per-visibility connections are undone here.
  virtual void prepareToHide() = 0;
  virtual QList<ButtonAction> buttonActions() { return {}; }
  // Added to the main window while the mode is current, which keeps their shortcuts live.
  virtual QList<QAction*> shortcutActions() { return {}; }
  virtual void onConfigRequested(TreeID treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance,
                                 BtGraphics::ClickedArea area, int index) = 0;

  ModeFlags flags() const { return _flags; }

protected:
  ~ModeAbstract() = default;

  DataController* _data_controller;
  ViewController* _view_controller;
  ModeFlags _flags = NoFlags;
};
