#pragma once

#include <QString>

#include <cstdint>
#include <functional>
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

// On the GUI thread: gives `model` the names of every node the transitions name, from
// `nameOf`, and returns the short names by uid for the fill.
std::vector<QString> NameTransitionNodes(TransitionsModel& model, const std::vector<LogTransition>& transitions,
                                         const std::function<QString(uint16_t)>& nameOf);

// One row per transition, in order, each with the status its node had before (IDLE before its
// first transition); no change notices. Runs on any thread while nobody else uses `model`.
void FillTransitionsTable(TransitionsModel& model, const std::vector<LogTransition>& transitions,
                          const std::vector<QString>& names);

}  // namespace vantu
