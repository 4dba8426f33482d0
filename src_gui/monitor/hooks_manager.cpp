/*
 * Keeps one hook per node uid and brings the executor in line with that store. Changes go out
 * through the request queue, and the replies come back later on the GUI thread, when the stored
 * hook may already be another one; callbacks therefore compare it with the pointer they captured.
 * Additions are stored before they are sent, while removals wait for the executor's consent if it
 * is ready. The hook map, the statuses and the tree of each hook are keyed by the same uid and
 * must be changed together.
 */
#include "monitor/hooks_manager.h"

#include <QDebug>

#include <algorithm>
#include <memory>

#include "monitor/hook_request_queue.h"
#include "monitor/zmq_communication_manager.h"

namespace
{
using Hook = vantu::Monitor::Hook;

// Call this for a failed result only: reading error() from a successful one is undefined.
QString errorText(const vantu::Valid& result)
{
  return QString::fromStdString(result.error());
}

// The requests read their own copy: the stored record keeps changing on the GUI thread.
Hook::Ptr copyOf(const Hook& hook)
{
  return std::make_shared<Hook>(hook);
}
}  // namespace

HooksManager::HooksManager(ZMQCommunicationManager* zmqManager, QObject* parent)
  : QObject(parent)
  , _zmq_manager(zmqManager)
  , _requests(new HookRequestQueue(this))
{
  connect(_zmq_manager, &ZMQCommunicationManager::disconnected, this, &HooksManager::onDisconnected);
  connect(_zmq_manager, &ZMQCommunicationManager::breakpointReached, this,
          [this](std::uint16_t uid) { onBreakpointReached(uid); });
}

// The queue is a child and would wait for its requests only after this object is gone, while
// their results still name it.
HooksManager::~HooksManager()
{
  // Deleting a child also takes it off its parent's list, so the QObject destructor does not
  // delete it a second time.
  delete _requests;
}

// Needs both the flag and a live connection. A disconnect clears the flag, so after a reconnect
// setExecutorReady must be called again before anything is sent.
bool HooksManager::executorReady() const
{
  return _executor_ready && _zmq_manager->isConnected();
}

void HooksManager::setExecutorReady(bool ready)
{
  _executor_ready = ready;
}

void HooksManager::addHook(Hook::Ptr hook)
{
  // Stored first, so that the reply finds the hook it belongs to. Without a ready executor the
  // hook stays here until resendHooks sends it.
  onHookAdded(hook);
  if (executorReady())
  {
    sendHook(hook);
  }
}

void HooksManager::sendHook(const Hook::Ptr& hook)
{
  const vantu::UID uid = hook->node_uid;
  send([client = _zmq_manager, sent = copyOf(*hook)] { return client->insertHook(sent); },
                     [this, uid, hook](const vantu::Valid& result) {
                       // A sent hook already counts as Active, so success changes nothing. If the
                       // hook was replaced or removed in the meantime, its failure no longer
                       // matters and is dropped.
                       if (result || !isStored(uid, hook))
                       {
                         return;
                       }
                       setState(uid, HookState::NotSet, errorText(result));
                       reportFailure(tr("The hook on node %0 is not set").arg(uid), result);
                     });
}

void HooksManager::removeHook(vantu::UID uid)
{
  // A withheld hook never reached this executor; a removal there could only hit another node.
  if (!executorReady() || hookState(uid) == HookState::Withheld)
  {
    onHookRemoved(uid);
    return;
  }
  const auto found = _hooks_map.find(uid);
  // Null records that nothing was stored. The request then goes out with a fresh hook for the uid,
  // and hookRemoved is still emitted on success if the uid is still empty.
  const Hook::Ptr stored = found == _hooks_map.end() ? nullptr : found->second;
  send([client = _zmq_manager, sent = getHook(uid, Hook::PRE)] { return client->removeHook(sent); },
                     [this, uid, stored](const vantu::Valid& result) {
                       if (!result)
                       {
                         reportFailure(tr("The hook on node %0 is not removed").arg(uid), result);
                         return;
                       }
                       // A hook set again since then went out after the removal and stays.
                       if (isStored(uid, stored))
                       {
                         onHookRemoved(uid);
                       }
                     });
}

void HooksManager::removeAllHooks()
{
  if (!executorReady())
  {
    // getHooks returns a separate vector, so erasing from the map does not disturb this loop.
    for (const Hook::Ptr& hook : getHooks())
    {
      onHookRemoved(hook->node_uid);
    }
    return;
  }
  // The captured map copy fixes which hooks this removal covers. One added while the request is
  // under way has a different pointer and survives the reply.
  send([client = _zmq_manager] { return client->removeAllHooks(false); },
                     [this, removed = _hooks_map](const vantu::Valid& result) {
                       if (!result)
                       {
                         reportFailure(tr("The hooks are not removed"), result);
                         return;
                       }
                       for (const auto& [uid, hook] : removed)
                       {
                         if (isStored(uid, hook))
                         {
                           onHookRemoved(uid);
                         }
                       }
                     });
}

void HooksManager::loadHooks(const std::vector<Hook::Ptr>& hooks)
{
  if (hooks.empty())
  {
    return;
  }
  // The queue keeps the order, so the executor clears its hooks before it receives the new ones.
  // Old hooks on other nodes leave the store when the removal's reply arrives, and stay beside the
  // loaded ones if it fails.
  removeAllHooks();
  for (const Hook::Ptr& hook : hooks)
  {
    addHook(hook);
  }
}

// Withholds the hooks set on another tree and restores those set on this one, then resends. A hook
// set on tree A is counted as withheld on a switch to B and as restored on the way back to A.
HooksManager::TreeChange HooksManager::switchToTree(const ExecutorTree& tree)
{
  _tree = tree;
  TreeChange change;
  // setState emits a signal inside this loop, so a directly connected slot must not add or remove
  // hooks.
  for (const auto& [uid, hook] : _hooks_map)
  {
    // A hook with no recorded tree, set before one was known, is bound to this tree here.
    const ExecutorTree& setOn = _hook_trees.try_emplace(uid, tree).first->second;
    const bool withheld = hookState(uid) == HookState::Withheld;
    if (setOn == tree && withheld)
    {
      setState(uid, HookState::Active);
      ++change.restored;
    }
    else if (setOn != tree && !withheld)
    {
      setState(uid, HookState::Withheld);
      ++change.withheld;
    }
  }
  resendHooks();
  return change;
}

const std::optional<ExecutorTree>& HooksManager::tree() const
{
  return _tree;
}

// The hooks themselves stay. With their trees forgotten they are bound to whatever tree
// switchToTree gets next, which also restores the withheld ones.
void HooksManager::forgetTree()
{
  _tree.reset();
  _hook_trees.clear();
}

void HooksManager::resendHooks()
{
  const bool anyToSend = std::ranges::any_of(
    _hooks_map, [this](const auto& entry) { return hookState(entry.first) != HookState::Withheld; });
  // With nothing to send the executor is not asked to clear anything either, as a load of no hooks.
  if (!executorReady() || !anyToSend)
  {
    return;
  }
  // Hooks removed while the executor was away left only the local store, so the executor is
  // cleared before the rest is sent. The insertions are queued even if this fails.
  send([client = _zmq_manager] { return client->removeAllHooks(false); },
                     [this](const vantu::Valid& result) {
                       if (!result)
                       {
                         reportFailure(tr("The executor may still hold hooks removed meanwhile"), result);
                       }
                     });
  for (const auto& [uid, hook] : _hooks_map)
  {
    if (hookState(uid) != HookState::Withheld)
    {
      // A hook refused earlier gets a new try and counts as Active until its reply says otherwise.
      setState(uid, HookState::Active);
      sendHook(hook);
    }
  }
}

// Releases a waiting breakpoint with the given result. The answer is a copy, so the status chosen
// here does not alter the stored hook, and _unlocking blocks a second release until the reply
// arrives.
void HooksManager::unlockBreakpoint(vantu::UID uid, BT::NodeStatus status)
{
  const Hook::Ptr answer = getHook(uid, Hook::PRE);
  if (!answer->isWaiting || _unlocking.contains(uid))
  {
    return;
  }
  answer->desired_status = status;
  _unlocking.insert(uid);
  send([client = _zmq_manager, answer] { return client->unlockBreakpoint(answer, false); },
                     [this, uid](const vantu::Valid& result) {
                       // Cleared before the result is looked at, so that a failed release can be
                       // tried again.
                       _unlocking.erase(uid);
                       if (!result)
                       {
                         reportFailure(tr("The breakpoint on node %0 is not released").arg(uid), result);
                         return;
                       }
                       onBreakpointUnlocked(uid, false);
                     });
}

// Hooks are stored by uid alone, so the position plays no part. The caller gets a copy, or a new
// hook for an unknown uid, and edits to it reach the store only through addHook.
Hook::Ptr HooksManager::getHook(vantu::UID uid, Hook::Position) const
{
  const auto found = _hooks_map.find(uid);
  if (found != _hooks_map.end())
  {
    return copyOf(*found->second);
  }
  return std::make_shared<Hook>(static_cast<std::uint16_t>(uid));
}

// Unlike getHook, this hands out the stored objects themselves, so a change made through them
// changes the store.
std::vector<Hook::Ptr> HooksManager::getHooks() const
{
  std::vector<Hook::Ptr> hooks;
  hooks.reserve(_hooks_map.size());
  for (const auto& [uid, hook] : _hooks_map)
  {
    hooks.push_back(hook);
  }
  return hooks;
}

// Returns the stored hook, the first in map order if several are waiting.
vantu::Expected<Hook::Ptr> HooksManager::lockedBreakpoint() const
{
  for (const auto& [uid, hook] : _hooks_map)
  {
    if (hook->isWaiting)
    {
      return hook;
    }
  }
  return std::unexpected(std::string("No breakpoint is locked!"));
}

// An absent status means Active, which is therefore also the answer for a uid without a hook.
HooksManager::HookState HooksManager::hookState(vantu::UID uid) const
{
  const auto found = _statuses.find(uid);
  return found == _statuses.end() ? HookState::Active : found->second.state;
}

QString HooksManager::hookError(vantu::UID uid) const
{
  const auto found = _statuses.find(uid);
  return found == _statuses.end() ? QString() : found->second.error;
}

void HooksManager::waitForRequests()
{
  _requests->waitForRequests();
}

void HooksManager::onBreakpointReached(vantu::UID uid)
{
  const auto found = _hooks_map.find(uid);
  if (found == _hooks_map.end())
  {
    return;
  }
  const Hook::Ptr hook = found->second;
  // An executor may repeat the notice while it waits: only the start of a wait is news.
  if (hook->mode == Hook::BREAKPOINT && hook->isWaiting)
  {
    return;
  }
  if (hook->mode == Hook::BREAKPOINT)
  {
    // The executor stops here, so it holds the hook, whatever the reply to it said.
    if (hookState(uid) == HookState::NotSet)
    {
      setState(uid, HookState::Active);
    }
    // Set before the signal, so that slots calling lockedBreakpoint or unlockBreakpoint find the
    // wait.
    hook->isWaiting = true;
    emit breakpointReached(uid);
  }
  else if (hook->remove_when_done)
  {
    onHookRemoved(uid);
  }
}

void HooksManager::onHookAdded(Hook::Ptr hook)
{
  const vantu::UID uid = hook->node_uid;
  const auto previous = _hooks_map.find(uid);
  // Read before the map entry is replaced: the executor is still stopped at the node, so the new
  // hook takes over the wait, whatever its own flag said.
  const bool waiting = previous != _hooks_map.end() && previous->second->isWaiting;
  hook->isWaiting = waiting;
  _hooks_map[uid] = hook;
  // The error or withholding of the previous hook must not stick to the new one.
  _statuses.erase(uid);
  if (_tree)
  {
    _hook_trees.insert_or_assign(uid, *_tree);
  }
  else
  {
    _hook_trees.erase(uid);
  }
  emit hookAdded(uid);
  if (waiting && hook->mode != Hook::BREAKPOINT)
  {
    onBreakpointUnlocked(uid, false);
  }
}

// Drops the hook from the three maps and, if it was waiting, announces the end of the wait before
// the removal. hookRemoved is emitted even when nothing was stored.
void HooksManager::onHookRemoved(vantu::UID uid)
{
  if (const auto found = _hooks_map.find(uid); found != _hooks_map.end())
  {
    const bool waiting = found->second->isWaiting;
    _hooks_map.erase(found);
    _statuses.erase(uid);
    _hook_trees.erase(uid);
    if (waiting)
    {
      emit breakpointUnlocked(uid);
    }
  }
  emit hookRemoved(uid);
}

// Ends a wait. A one-time hook is removed with it unless keep is set, as on a disconnect, where
// the breakpoint was never answered.
void HooksManager::onBreakpointUnlocked(vantu::UID uid, bool keep)
{
  const auto found = _hooks_map.find(uid);
  if (found == _hooks_map.end())
  {
    return;
  }
  if (!found->second->remove_when_done || keep)
  {
    found->second->isWaiting = false;
    emit breakpointUnlocked(uid);
    return;
  }
  // isWaiting is left set on purpose: onHookRemoved reads it to decide whether to emit
  // breakpointUnlocked.
  onHookRemoved(uid);
}

void HooksManager::onDisconnected()
{
  _executor_ready = false;
  // The reply to a release under way may not count any more; a breakpoint reached after the
  // reconnect must be releasable.
  _unlocking.clear();
  for (const Hook::Ptr& hook : getHooks())
  {
    if (hook->isWaiting)
    {
      onBreakpointUnlocked(hook->node_uid, true);
    }
  }
}

// Active is stored as the absence of an entry, so setting it twice emits one signal at most. The
// other states emit on every call, even if nothing changed.
void HooksManager::setState(vantu::UID uid, HookState state, const QString& error)
{
  if (state == HookState::Active)
  {
    if (_statuses.erase(uid) == 0)
    {
      return;
    }
  }
  else
  {
    _statuses[uid] = {state, error};
  }
  emit hookStateChanged(uid);
}

// Compares the pointer and not the content: an equal hook set again counts as a different one. A
// null hook asks whether the uid is empty.
bool HooksManager::isStored(vantu::UID uid, const Hook::Ptr& hook) const
{
  const auto found = _hooks_map.find(uid);
  return found == _hooks_map.end() ? hook == nullptr : found->second == hook;
}

void HooksManager::send(std::function<vantu::Valid()> request, std::function<void(const vantu::Valid&)> done)
{
  _requests->enqueue(std::move(request), [this, done = std::move(done)](const vantu::Valid& result) {
    if (result)
    {
      // Any success shows that the executor answers, so the next silence is told to the user
      // again.
      _failing = false;
    }
    done(result);
  });
}

// An executor that does not answer fails every reconnect's requests again: the user hears of
// it once, the log keeps the rest until it answers. A refusal is an answer, always told.
void HooksManager::reportFailure(const QString& what, const vantu::Valid& result)
{
  // Both values are filled in one pass, so a percent sign in the first cannot be taken for a
  // placeholder.
  const QString text = QString("%0: %1").arg(what, errorText(result));
  const bool noAnswer = ZMQCommunicationManager::isNoAnswer(result.error());
  if (noAnswer && _failing)
  {
    qWarning().noquote() << tr("Hooks") + ": " + text;
    return;
  }
  // Two unanswered requests in a row give one signal and one log line. A refusal resets the flag,
  // so a silence after it is told anew.
  _failing = noAnswer;
  emit requestFailed(text);
}
