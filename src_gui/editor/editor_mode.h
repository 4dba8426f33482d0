#pragma once

#include <QObject>

#include "mode_abstract.h"

class QAction;
class QWidget;

// The editing mode: trees and projects are opened, edited and saved here.
class EditorMode : public QObject, public ModeAbstract
{
  Q_OBJECT

public:
  EditorMode(DataController* dataController, ViewController* viewController, QObject* parent);
  ~EditorMode() override;

  QString name() const override;
  QString iconPath() const override;
  bool canExit(bool ask_confirmation) override;
  QWidget* leftPanel() override;
  QWidget* welcomeWidget() override;
  void prepareToShow() override;
  void prepareToHide() override;
  QList<ButtonAction> buttonActions() override;
  void onConfigRequested(TreeID treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance,
                         BtGraphics::ClickedArea area, int index) override;

private:
  // Both pages are placed, and then owned, by the main window's widget tree.
  QWidget* _panel_widget;
  QWidget* _welcome_widget;
  QAction* _reorder_action;
};
