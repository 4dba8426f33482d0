#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <vantu2/basic_types.h>
#include <vantu2/expected.h>
#include <vantu2/monitor_protocol_hook.h>

#include "monitor/executor_tree.h"

class HookRequestQueue;
class ZMQCommunicationManager;

// The client's copy of the hooks set on the executor's nodes, one per node uid: breakpoints, at
// which the executor stops and waits for the user's answer, and result replacements. It keeps
// the copy in step with the executor and knows which breakpoint the executor waits at. The
// requests run off the GUI thread, in order; a hook is stored at once, so that a notice that
// comes before the reply still finds it, and a refused one stays, marked as not set.
class HooksManager : public QObject
{
  Q_OBJECT

public:
  using Hook = vantu::Monitor::Hook;

  // What the executor holds of a stored hook.
  enum class HookState
  {
    // Sent, being sent, or kept until the next connection.
    Active,
    // The executor refused it or did not answer; `hookError` says why.
    NotSet,
    // Set on a tree the executor no longer runs: never sent to it.
    Withheld,
  };

  HooksManager(ZMQCommunicationManager* zmqManager, QObject* parent);
  ~HooksManager() override;

  void addHook(Hook::Ptr hook);
  void removeHook(vantu::UID uid);
  void removeAllHooks();
  // Replaces the whole set; an empty list changes nothing.
  void loadHooks(const std::vector<Hook::Ptr>& hooks);
  void unlockBreakpoint(vantu::UID uid, BT::NodeStatus status);

  // A copy of the node's hook, or a new one of mode UNDEFINED; the position is not consulted.
  Hook::Ptr getHook(vantu::UID uid, Hook::Position position) const;
  std::vector<Hook::Ptr> getHooks() const;
  vantu::Expected<Hook::Ptr> lockedBreakpoint() const;
  HookState hookState(vantu::UID uid) const;
  QString hookError(vantu::UID uid) const;

  // Requests go to the executor only while the connection is up and its tree was accepted;
  // until then the hooks are kept here.
  void setExecutorReady(bool ready);
  // How a connection to a tree changed the hooks' states.
  struct TreeChange
  {
    // Set on another tree and not withheld before.
    int withheld = 0;
    // Withheld before and set on this tree: sent to it again.
    int restored = 0;
  };
  // After a connection to `tree`: each hook belongs to the tree it was set on, or to this one
  // when it was set before any tree was known. The hooks of this tree go to the executor again,
  // which drops every hook first; the others are withheld and never sent. Nothing is sent when
  // no hook belongs to this tree. Hooks set from now on belong to it.
  TreeChange switchToTree(const ExecutorTree& tree);
  // The tree that hooks set now belong to; empty before the first connection.
  const std::optional<ExecutorTree>& tree() const;
  // The trees are gone: hooks set from now on belong to the next tree connected.
  void forgetTree();
  // Returns once every request given so far has been answered; their results are handed back
  // by the event loop.
  void waitForRequests();

public slots:
  void onBreakpointReached(vantu::UID uid);
  // Stores a hook without telling the executor.
  void onHookAdded(Hook::Ptr hook);
  // Drops a hook without telling the executor.
  void onHookRemoved(vantu::UID uid);
  void onBreakpointUnlocked(vantu::UID uid, bool keep = false);

signals:
  void hookRemoved(vantu::UID uid);
  void hookAdded(vantu::UID uid);
  void breakpointUnlocked(vantu::UID uid);
  void breakpointReached(vantu::UID uid);
  void hookStateChanged(vantu::UID uid);
  // A request the executor did not carry out, in words for the user: the first failure after
  // an answered request; later ones go to the message log until the executor answers again.
  void requestFailed(QString error);

private:
  struct Status
  {
    HookState state = HookState::Active;
    QString error;
  };

  bool executorReady() const;
  void onDisconnected();
  // The executor drops every hook and gets the stored ones, except the withheld, again.
  void resendHooks();
  void sendHook(const Hook::Ptr& hook);
  void setState(vantu::UID uid, HookState state, const QString& error = {});
  // True when `hook` is still the one stored for its node: a later change makes a result moot.
  bool isStored(vantu::UID uid, const Hook::Ptr& hook) const;
  // Runs `request` after those given before; `done` gets its result on the GUI thread.
  void send(std::function<vantu::Valid()> request, std::function<void(const vantu::Valid&)> done);
  void reportFailure(const QString& what, const vantu::Valid& result);

  ZMQCommunicationManager* _zmq_manager;
  std::map<vantu::UID, Hook::Ptr> _hooks_map;
  std::map<vantu::UID, Status> _statuses;
  std::optional<ExecutorTree> _tree;
  // The tree each hook was set on; none for a hook set before any tree was known.
  std::map<vantu::UID, ExecutorTree> _hook_trees;
  // Nodes whose answer is on its way: a second click must not release the next stop too.
  std::set<vantu::UID> _unlocking;
  bool _executor_ready = false;
  // A failure was reported and no request has been answered since: the outage goes on.
  bool _failing = false;
  HookRequestQueue* _requests;
};
