#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include <vantu2/basic_types.h>
#include <vantu2/log_info.h>
#include <vantu2/log_query.h>

#include "data_controller.h"
#include "mode_abstract.h"
#include "replay/log_parser_table.h"
#include "tree_model_business.h"

class LoadProgress;
class LogParser;
class LogPlayer;
class QAction;
class QMenu;
class QueryBuilderWidget;
class QWidget;
class ReplayControlsWidget;
class TransitionsWidget;
class TreesWidget;

namespace Ui
{
class LogReplayWelcome;
class ReplayPanelWidget;
}

// The log replay: opens a recorded log through the parser plug-in of its suffix, plays its node
// statuses back on the canvases with the player bar, lists its transitions and colours nodes
// that went back to idle by their last result.
class LogReplayMode : public QObject, public ModeAbstract, public TreeModelBusiness
{
  Q_OBJECT

public:
  LogReplayMode(DataController* dataController, ViewController* viewController, QObject* parent);
  ~LogReplayMode() override;

  QString name() const override;
  QString iconPath() const override;
  // The replay never holds the user back.
  bool canExit(bool ask_confirmation) override;
  void init() override;
  // Closes the log: the player, the tree list, the table and the project store are emptied.
  void clear() override;
  QWidget* leftPanel() override;
  QWidget* rightPanel() override;
  QWidget* footerWidget() override;
  QWidget* welcomeWidget() override;
  // Leaving the mode closes the log.
  void prepareToHide() override;
  void prepareToShow() override;
  QList<ButtonAction> buttonActions() override;
  QList<QAction*> shortcutActions() override;
  // An idle node keeps its last result's colour as its dashed boundary.
  void updateNodeStyle(BtGraphics::NodeId nodeId, vantu::UID uid, BtGraphics::BtNodeStyle& style) override;
  void onConfigRequested(TreeID treeId, BtGraphics::NodeId nodeId, vantu::NodeInstance::Ptr instance,
                         BtGraphics::ClickedArea area, int index) override;

  // Opens the log and hands it to the player; false (after telling the user) when it cannot. A
  // failure before the log is parsed keeps the log that was open.
  bool openFile(const QString& path);
  // Reads the log's tree XML into the project store and the tree list.
  bool loadTree(const QString& path, const QByteArray& xml);
  void addTreeItems(const QString& rootPath, const DataController::TreeMap& trees);
  // Puts the paths at the top of the recent-logs menu, keeps the ten most recent and stores them.
  void updateRecentFileMenu(const QStringList& addedFiles);
  // What the user sees while a log loads; the program's busy indicator unless replaced.
  void setLoadProgress(std::unique_ptr<LoadProgress> progress);

signals:
  void treeShowRequested(TreeID treeId);

public slots:
  void onLoadRequested();
  void onClearRecentFiles();
  void onSnapshotReady();
  void onStopped();
  // Confines the replay to a window of the open log, clamped to the log; ignored without a log.
  void setTimeRange(Microseconds start, Microseconds duration);
  void onClose();
  // Evaluates a query of the builder; when it finds results, the builder lists it and the
  // timeline draws it.
  void onQueryRequested(vantu::LogQuery::Ptr query);
  // The timeline's picture goes beside the statistics file, as `path` + ".svg".
  void onQueryStatisticsExportRequested(const QString& path);

private:
  void initActions();
  void initConnections();
  void initParsers();
  // The steps of opening after the parse; throws when memory runs out.
  bool loadParsedLog(const QString& path, const LogParser& parser);
  void showSummary(std::size_t count, Microseconds first, Microseconds last);
  void onTreeShown(const TreeID& treeId);
  void onTreeClosed(const TreeID& treeId);

  Ui::ReplayPanelWidget* ui_left_panel;
  QWidget* _left_panel;
  LogPlayer* _player;
  QueryBuilderWidget* _query_builder_widget;
  TreesWidget* _log_trees_widget;
  TransitionsWidget* _transitions_widget;
  ReplayControlsWidget* _controls;
  LogParserTable _parsers;
  QMenu* _recent_files = nullptr;
  QAction* _action_clear_recent_files = nullptr;
  QString _main_tree_name;
  std::shared_ptr<vantu::LogInfo> _log_info;
  QWidget* _welcome_widget;
  Ui::LogReplayWelcome* _welcome_ui;
  std::unique_ptr<LoadProgress> _load_progress;
  QList<QMetaObject::Connection> _shown_connections;
};
