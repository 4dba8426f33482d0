// The executor's tree: read into the project when the client connects, and shown.
#include <QCoreApplication>
#include <QDebug>
#include <QPushButton>
#include <QTimer>

#include "data_controller.h"
#include "monitor/hooks_manager.h"
#include "monitor/monitor_mode.h"
#include "monitor/status_pacer.h"
#include "monitor/widgets/hooks_widget.h"
#include "monitor/widgets/zmq_connection_widget.h"
#include "monitor/zmq_communication_manager.h"
#include "ui_monitor_side_panel.h"
#include "utils/event_loop_turn.h"
#include "view_controller.h"
#include "widgets/trees_widget.h"
#include "xml_trees_reader.h"

// Reading the tree may ask the user (a missing model, the format): not here, inside the client's
// queued signal, but from the event loop, where a newer connection is noticed and waits its turn.
void MonitorMode::onConnected()
{
  // Nothing goes to this executor until its tree is known to be the hooks' tree, and its
  // statuses are news in whole, shown once its tree is.
  _hooks_manager->setExecutorReady(false);
  clearStatuses();
  _status_pacer->hold();
  ++_tree_generation;
  scheduleTreeLoad();
}

void MonitorMode::scheduleTreeLoad()
{
  if (_tree_load_scheduled || _loading_tree)
  {
    return;
  }
  _tree_load_scheduled = true;
  QTimer::singleShot(0, this, &MonitorMode::loadConnectedTree);
}

void MonitorMode::loadConnectedTree()
{
  _tree_load_scheduled = false;
  if (!_zmq_manager->isConnected())
  {
    return;
  }
  const ExecutorTree tree = executorTree();
  // Back to the tree shown, its canvases, their views and the hooks stay as they are: a large
  // tree would take seconds and much memory to build again.
  if (_shown_tree != tree && !showConnectedTree(tree))
  {
    return;
  }
  // A large tree is built over several turns of the event loop, in which the connection may
  // have ended, or a newer one have come with another tree: that one loads when it is news.
  if (!_zmq_manager->isConnected() || executorTree() != tree)
  {
    return;
  }
  _status_pacer->resume();
  setLogButtonsEnabled(true);
  // The client forgets the watched blackboards at every connection; the user's choice stays.
  onBlackboardTreesChanged();
  applyHooksTo(tree);
}

bool MonitorMode::showConnectedTree(const ExecutorTree& tree)
{
  const std::uint64_t generation = _tree_generation;
  const QStringList watched = _monitor_trees->selectedTrees();
  _loading_tree = true;
  clearTrees();
  // Closing and deleting a large tree's canvases take tens of milliseconds each.
  LetTheEventLoopTurn();
  // The closed canvases go before the new ones are built: a large tree would otherwise be held
  // twice for a while, and the memory stay taken.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  LetTheEventLoopTurn();
  const bool loaded = loadZMQTree(tree.xml.toUtf8());
  _loading_tree = false;
  if (loaded)
  {
    // Also when a newer connection came meanwhile: it may run the same tree.
    _shown_tree = tree;
    _monitor_trees->checkTrees(watched);
    // Showing the canvas, fitting a large tree into it and drawing it take tens of milliseconds
    // each.
    LetTheEventLoopTurn();
    emit _view_controller->stateChanged(1);
    _view_controller->zoomHomeCurrentView();
    LetTheEventLoopTurn();
  }
  if (generation != _tree_generation)
  {
    scheduleTreeLoad();
    return false;
  }
  if (!loaded)
  {
    _zmq_connection->stop();
  }
  return loaded;
}

ExecutorTree MonitorMode::executorTree() const
{
  return {_zmq_manager->getTreeUUID(), _zmq_manager->getTreeXML()};
}

bool MonitorMode::loadZMQTree(const QByteArray& xml)
{
  const std::uint64_t generation = _tree_generation;
  DataController::TreeMap trees;
  if (!ReadModelsAndTrees(*_data_controller, xml, trees))
  {
    return false;
  }
  // The steps above may have waited for the user while another connection came, or the mode
  // was left: the project is no longer this tree's to fill.
  if (generation != _tree_generation)
  {
    return false;
  }
  const QString rootAddress = _zmq_manager->getConnectionAddress();
  for (auto it = trees.constBegin(); it != trees.constEnd(); ++it)
  {
    _data_controller->insertTree(TreeID{rootAddress + "/" + it.key(), it.key()}, it.value());
  }
  addTreeItems(rootAddress, trees);
  const bool version4 = _data_controller->format() == BT::BRNCR_4;
  _monitor_trees->setCheckboxesVisible(version4);
  _hooks_widget->setEnabled(version4);
  return true;
}

void MonitorMode::addTreeItems(const QString& rootAddress, const QMap<QString, vantu::TreeInstance::Ptr>& trees)
{
  _monitor_trees->addRoot(rootAddress);
  const TreeHierarchyResult hierarchy = DataController::buildTreeHierarchy(trees);
  for (const TreeWidgetInfo& entry : hierarchy.trees)
  {
    _monitor_trees->addTree(entry.displayName, entry.treeKey, entry.parentKey);
  }
  if (!hierarchy.mainTreeKey.isEmpty())
  {
    emit treeShowRequested(TreeID{rootAddress + "/" + hierarchy.mainTreeKey, hierarchy.mainTreeKey});
  }
}

// Hooks name nodes by uid: they go to the executor again only when it runs the tree they were
// set on. On another tree the same uids are other nodes, and a forced result there could move a
// robot in a way nobody chose.
void MonitorMode::applyHooksTo(const ExecutorTree& tree)
{
  _hooks_manager->setExecutorReady(true);
  const HooksManager::TreeChange change = _hooks_manager->switchToTree(tree);
  if (change.withheld > 0)
  {
    warnLater(tr("Hooks not sent"),
              tr("The executor runs another tree than the one the hooks were set on.\n"
                 "The %n hook(s) stay in the list, disabled, and were not sent to it.",
                 nullptr, change.withheld));
  }
  if (change.restored > 0)
  {
    qInfo().noquote() << tr("Hooks: the executor runs the tree that %n hook(s) were set on again; they were sent to it.",
                            nullptr, change.restored);
  }
}
