#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <memory>

#include <vantu2/basic_types.h>
#include <vantu2/log_info.h>
#include <vantu2/log_query.h>

#include "replay/node_transitions_index.h"

// The replay engine: the status of every logged node at the current replay time, moved by time
// (seek, play) and by single transitions inside a time window. The position is the index of the
// last transition applied, so that transitions sharing a microsecond are never skipped or
// applied twice. The log's transitions must be in time order and its snapshots made by
// vantu::CreateLogSnapshots. GUI thread only.
class LogPlayer : public QObject
{
  Q_OBJECT

public:
  explicit LogPlayer(QObject* parent = nullptr);

  // Drops the log and empties the state.
  void clear();
  // `info` holds at least one transition and `index` is of its transitions (long to build, so
  // the caller may build it beside other work); the window becomes the whole log and the player
  // stands at its start.
  void setLogInfo(std::shared_ptr<vantu::LogInfo> info, NodeTransitionsIndex index);
  // Confines playback to [start, start + duration], the end compared in whole milliseconds.
  void setTimeRange(Microseconds start, Microseconds duration);
  // Jumps to `time`: every transition of the window up to it is applied, none after it.
  void seek(Microseconds time);
  // Plays forward up to `time`; past the window's end it goes back to the start and stops.
  void moveForward(Microseconds time);
  void nextTransition(bool skipIdle);
  // Never steps back past the window's first transition.
  void previousTransition(bool skipIdle);
  // Back to the start of the window.
  void reset();

  Microseconds duration() const { return _duration; }
  Microseconds firstTimestamp() const { return _start_timestamp; }
  const BT::NodeStatusMap& currentStates() const { return _current_states; }
  Microseconds currentTimestamp() const { return _current_timestamp; }
  // Index of the current transition in the log; -1 without a log.
  int transitionIndex() const;
  // The node's runs (with their durations), successes and failures over the whole log.
  vantu::QueryResults results(uint16_t uid) const;
  // Every node's results, gathered once when the log was set.
  const NodeTransitionsIndex& resultsIndex() const { return _index; }
  // `a` > `b` in whole milliseconds counted from the log's first transition.
  bool isGreaterThan(Microseconds a, Microseconds b) const;

signals:
  // New states after every move.
  void snapshotIsReady();
  // Playback ran past the window's end and the player went back to its start.
  void stopped();

private:
  bool hasTransitions() const;
  bool canRestore() const;
  Microseconds windowEnd() const { return _start_timestamp + _duration; }
  // The first transition whose time is above `time`.
  std::size_t upperBound(Microseconds time) const;
  // Moves the states to just after transition `index`, restoring the nearest snapshot before
  // it unless playing forward from the current position is shorter.
  void goTo(std::size_t index);
  // What seek does, also when `time` is the current time.
  void positionAt(Microseconds time);
  void resetAndStop();
  void apply(std::size_t index);
  Microseconds clampToLog(Microseconds time) const;

  std::shared_ptr<const vantu::LogInfo> _info;
  NodeTransitionsIndex _index;
  BT::NodeStatusMap _current_states;
  Microseconds _current_timestamp{0};
  Microseconds _start_timestamp{0};
  Microseconds _duration{0};
  // Indices into the log's transitions: the window is [_start_iterator, _last_iterator).
  std::size_t _start_iterator = 0;
  std::size_t _last_iterator = 0;
  // The last transition applied; none before the first restore.
  std::ptrdiff_t _current_transition = -1;
};
