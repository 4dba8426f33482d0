#pragma once

#include <QString>

#include <bitset>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <vantu2/log_info.h>

class TransitionsModel;

// The preparation of a parsed log for the transitions table, split between the GUI thread
// (everything that reads the project store) and a worker thread (the rows).
namespace vantu
{

// Puts the transitions of a log that its parser marked unsorted in time order, keeping the log's
// order among equal times: the player and the table search them by time.
void SortTransitions(LogInfo& info);

// The transitions between two status snapshots of a log of `nodes` nodes. A seek restores a
// snapshot, one entry per node, then replays at most this many transitions: twice as many as
// there are nodes (200 at least) keeps a seek within about three times its restore and the
// snapshots within two bytes per transition, where one every 200 transitions of a 1,000-node
// tree takes twenty.
unsigned SnapshotSpacing(std::size_t nodes);

// One bit per 16-bit node uid.
using NodeUidSet = std::bitset<std::size_t{std::numeric_limits<uint16_t>::max()} + 1>;

// The uids the transitions name; reads nothing else, so it may run on a worker thread.
NodeUidSet UsedNodeUids(const std::vector<LogTransition>& transitions);

// On the GUI thread: gives `model` the names of the nodes in `used`, from `nameOf`, so that the
// model can take the log's rows on any thread.
void NameTransitionNodes(TransitionsModel& model, const NodeUidSet& used,
                         const std::function<QString(uint16_t)>& nameOf);

}  // namespace vantu
