#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include "mode_abstract.h"

class EditorProjectData;
class ProjectWidget;
class QAction;
class QMenu;
class QWidget;

namespace Ui
{
class EditorPanelWidget;
class EditorWelcome;
}

// The editing mode: trees and projects are opened, edited and saved here. It owns the editor's
// change tracking, the left panel with the project panel, the welcome page and its actions.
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
  QList<QAction*> shortcutActions() override;
  void onConfigRequested(TreeID treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance,
                         BtGraphics::ClickedArea area, int index) override;

  // True when nothing is unsaved or the user agrees to drop it.
  bool canClearProject();
  // Empties the panel (closing the files' tabs with `close`), the project data and the record.
  void clearProject(bool close, bool modelClearPrompt);
  // Clears the project once the user agreed; returns whether they did.
  bool closeProject(bool clearModelPrompt);
  void updateReloadProjectButton();
  // The tutorial project of the current format, beside the program.
  QString tutorialProjectPath() const;

private:
  void createWelcomePage();
  void initActions();
  void initConnections();
  void refreshProjectMark();
  void refreshFileMark(const QString& filePath);
  void disconnectShownConnections();

  // Made while the editor is shown, undone when it is hidden.
  QList<QMetaObject::Connection> _shown_connections;
  EditorProjectData* _data_project;
  QWidget* _panel_widget;
  Ui::EditorPanelWidget* ui_panel;
  QWidget* _welcome_widget;
  Ui::EditorWelcome* ui_welcome;
  ProjectWidget* _project_widget;
  QMenu* _recent_files = nullptr;
  QAction* _action_clear_recent_files = nullptr;
  QAction* _reorder_action = nullptr;
  QAction* _save_current_file_action = nullptr;
};
