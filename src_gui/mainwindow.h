#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>

#include <vantu2/bt_format.h>

#include "mode_abstract.h"

class DataController;
class EditorMode;
class LogReplayMode;
class MonitorMode;
class NodeSearchWidget;
class QAbstractButton;
class QToolButton;
class ViewController;

namespace Ui
{
class MainWindow;
}

// The program's one top-level window: a side bar of mode buttons and tools, the current mode's
// panels around the central area, and a footer row. It owns the controllers and the modes.
class MainWindow : public QMainWindow
{
  Q_OBJECT

public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  DataController& dataController() { return *_data_controller; }
  ViewController& viewController() { return *_view_controller; }

  // Selects the mode of that name without asking the user; the current or an unknown name
  // changes nothing.
  void switchMode(const QString& name);
  // Empty while no mode is current.
  QString currentModeName() const;

  // What opening a file in the editor, or a log in the log replay, gave.
  struct FileLoadResult
  {
    bool success = false;
    // The project's trees of that file, in tree-name order; for a project, the trees of all
    // its files, in file then tree-name order.
    QStringList loadedTrees;
    // Empty on success, else "Failed to load file" or "Not in Editor mode".
    QString error;
  };

  // Hands the file to the mode that opens it; false when it was not opened.
  bool openFile(const QString& path);
  // Opens the file in the editor, or a log in the log replay, which becomes the current mode
  // without asking anyone.
  FileLoadResult loadFile(const QString& path);

  void addMode(ModeAbstract* mode);
  QAbstractButton* addModeButton(const ButtonAction& action);
  // Asks the current mode whether it may be left and, if so, takes its actions and buttons away.
  bool canSwitchMode(bool force);

public slots:
  void onModeSelected(ModeAbstract* mode, bool force = false);
  void onFormatChangeRequested(BT::BTFormat format);
  void onSettingsUpdated();
  void onAboutVantu();
  void on_buttonReloadStyle_clicked();
  // Shows the search bar, or gives the focus to the one that is there.
  void activateSearch();
  void closeSearch();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void initConnections();
  void openPreferenceDialog(int tab);
  void updateWindowTitle();
  void restyleModeButtons();
  FileLoadResult loadLog(const QString& path);

  Ui::MainWindow* ui;
  QPointer<NodeSearchWidget> _active_search_widget;
  ViewController* _view_controller;
  DataController* _data_controller;
  ModeAbstract* _current_mode = nullptr;
  QList<QAbstractButton*> _current_buttons;
  ModeAbstract* _default_mode = nullptr;
  std::map<ModeAbstract*, QToolButton*> _mode_buttons;
  EditorMode* _editor_mode;
  MonitorMode* _monitor_mode;
  LogReplayMode* _replay_mode;
};
