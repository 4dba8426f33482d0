/*
 * Replays a log by applying its transitions one after another to a map of node statuses. Forward
 * moves continue from the current position, while jumps and steps back go through goTo, which
 * restores a snapshot and applies the transitions after it, since a transition cannot be undone.
 * Position, time and states are all updated before snapshotIsReady tells the listeners to read
 * them. setLogInfo must come before any move; without transitions the moves return without a
 * signal.
 */
#include "replay/log_player.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <vantu2/log_snapshots.h>

LogPlayer::LogPlayer(QObject* parent)
  : QObject(parent)
{
}

void LogPlayer::clear()
{
  _info.reset();
  _index = {};
  _current_states.clear();
  _current_timestamp = _start_timestamp = _duration = Microseconds{0};
  _start_iterator = _last_iterator = 0;
  _current_transition = -1;
}

void LogPlayer::setLogInfo(std::shared_ptr<vantu::LogInfo> info, NodeTransitionsIndex index)
{
  clear();
  _info = std::move(info);
  if (!hasTransitions())
  {
    _info.reset();
    return;
  }
  const auto& transitions = _info->transitions;
  _index = std::move(index);
  // The window must be set before reset, because positionAt takes its limit from _last_iterator.
  _last_iterator = transitions.size();
  _start_timestamp = transitions.front().timestamp;
  _duration = transitions.back().timestamp - _start_timestamp;
  reset();
}

void LogPlayer::setTimeRange(Microseconds start, Microseconds duration)
{
  if (!hasTransitions())
  {
    return;
  }
  _start_timestamp = start;
  _duration = duration;
  const auto& transitions = _info->transitions;
  const auto first = std::ranges::lower_bound(transitions, start, {}, &vantu::LogTransition::timestamp);
  // Transitions in the same whole millisecond as the window's end stay inside.
  const auto last = std::ranges::partition_point(first, transitions.end(), [this](const vantu::LogTransition& t) {
    return !isGreaterThan(t.timestamp, windowEnd());
  });
  // The search for the end started at `first`, so a window that holds no transition gives two
  // equal indices and never a negative size.
  _start_iterator = std::size_t(first - transitions.begin());
  _last_iterator = std::size_t(last - transitions.begin());

  if (_current_timestamp < start)
  {
    seek(start);
  }
  else if (isGreaterThan(_current_timestamp, windowEnd()))
  {
    resetAndStop();
  }
}

void LogPlayer::seek(Microseconds time)
{
  // Landing anywhere needs a snapshot, so without any the seek is ignored, though moveForward and
  // nextTransition still work.
  if (time == _current_timestamp || !canRestore())
  {
    return;
  }
  if (isGreaterThan(time, windowEnd()))
  {
    resetAndStop();
    return;
  }
  positionAt(time);
}

void LogPlayer::moveForward(Microseconds time)
{
  if (!hasTransitions())
  {
    return;
  }
  if (isGreaterThan(time, windowEnd()))
  {
    resetAndStop();
    return;
  }
  // Only the transitions not yet applied are played: at position 4 with an `end` of 8, indices 5,
  // 6 and 7.
  const std::size_t end = std::min(upperBound(time), _last_iterator);
  while (std::size_t(_current_transition + 1) < end)
  {
    apply(std::size_t(++_current_transition));
  }
  _current_timestamp = clampToLog(time);
  emit snapshotIsReady();
}

void LogPlayer::nextTransition(bool skipIdle)
{
  if (!hasTransitions())
  {
    return;
  }
  // The loop runs at least once, so with skipIdle off it moves by one transition; with it on, idle
  // transitions are still applied on the way, only not stopped at.
  do
  {
    const auto next = std::size_t(_current_transition + 1);
    if (next >= _last_iterator)
    {
      resetAndStop();
      return;
    }
    apply(next);
    _current_transition = std::ptrdiff_t(next);
  } while (skipIdle && _info->transitions[std::size_t(_current_transition)].status == BT::NodeStatus::IDLE);
  _current_timestamp = _info->transitions[std::size_t(_current_transition)].timestamp;
  emit snapshotIsReady();
}

void LogPlayer::previousTransition(bool skipIdle)
{
  if (!canRestore() || _current_transition <= std::ptrdiff_t(_start_iterator))
  {
    return;
  }
  const auto& transitions = _info->transitions;
  std::size_t index = std::size_t(_current_transition - 1);
  // The walk back stops at the window's first transition even if that one is idle.
  while (skipIdle && index > _start_iterator && transitions[index].status == BT::NodeStatus::IDLE)
  {
    --index;
  }
  goTo(index);
  _current_timestamp = transitions[index].timestamp;
  emit snapshotIsReady();
}

void LogPlayer::reset()
{
  if (canRestore())
  {
    // Also when the player already stands at the start time: a log whose first transition is
    // at 0 starts at the current time of an empty player.
    positionAt(_start_timestamp);
  }
}

int LogPlayer::transitionIndex() const
{
  return _info ? int(_current_transition) : -1;
}

vantu::QueryResults LogPlayer::results(uint16_t uid) const
{
  return _index.results(uid);
}

bool LogPlayer::isGreaterThan(Microseconds a, Microseconds b) const
{
  const Microseconds base = hasTransitions() ? _info->transitions.front().timestamp : Microseconds{0};
  // Integer division cuts both distances to whole milliseconds: from a base of 500 us, 1500 and
  // 2400 us both give 1 and neither is greater, while 2500 us gives 2.
  return (a - base).count() / 1000 > (b - base).count() / 1000;
}

bool LogPlayer::hasTransitions() const
{
  return _info && !_info->transitions.empty();
}

bool LogPlayer::canRestore() const
{
  return hasTransitions() && !_info->snapshots.empty();
}

std::size_t LogPlayer::upperBound(Microseconds time) const
{
  const auto& transitions = _info->transitions;
  return std::size_t(std::ranges::upper_bound(transitions, time, {}, &vantu::LogTransition::timestamp) -
                     transitions.begin());
}

void LogPlayer::goTo(std::size_t index)
{
  const auto& snapshots = _info->snapshots;
  const auto after = std::ranges::upper_bound(snapshots, index, {}, &vantu::LogSnapshot::transition_index);
  // Before the first snapshot the log starts from every listed node idle, as the snapshots do.
  const std::ptrdiff_t restored = after == snapshots.begin() ? -1 : std::ptrdiff_t(std::prev(after)->transition_index);
  // With snapshots at 199 and 399 and a target of 450, a player at 420 applies the 30 transitions
  // left, while one at 300 or 460 restores 399 and applies 51.
  const bool playOn = _current_transition >= restored && _current_transition <= std::ptrdiff_t(index);
  if (!playOn)
  {
    if (after == snapshots.begin())
    {
      _current_states.clear();
      if (_info->node_uids)
      {
        for (const uint16_t uid : *_info->node_uids)
        {
          _current_states.try_emplace(uid, BT::NodeStatus::IDLE);
        }
      }
    }
    else
    {
      _current_states = std::prev(after)->toNodeMap();
    }
    _current_transition = restored;
  }
  while (_current_transition < std::ptrdiff_t(index))
  {
    apply(std::size_t(++_current_transition));
  }
}

void LogPlayer::positionAt(Microseconds time)
{
  const Microseconds clamped = clampToLog(time);
  // `end` is one past the last transition to apply and unsigned, so 0 is caught before the
  // subtraction below.
  const std::size_t end = std::min(upperBound(clamped), _last_iterator);
  // Every time shows at least the log's first transition.
  goTo(end == 0 ? 0 : end - 1);
  _current_timestamp = clamped;
  emit snapshotIsReady();
}

void LogPlayer::resetAndStop()
{
  reset();
  emit stopped();
}

void LogPlayer::apply(std::size_t index)
{
  const vantu::LogTransition& transition = _info->transitions[index];
  // A node seen for the first time counts as idle. The new status is worked out from the old one,
  // so transitions must be applied in log order without gaps.
  BT::NodeStatus& status = _current_states.try_emplace(transition.node_uid, BT::NodeStatus::IDLE).first->second;
  status = vantu::StatusAfterTransition(status, transition.status);
}

Microseconds LogPlayer::clampToLog(Microseconds time) const
{
  const auto& transitions = _info->transitions;
  return std::clamp(time, transitions.front().timestamp, transitions.back().timestamp);
}
