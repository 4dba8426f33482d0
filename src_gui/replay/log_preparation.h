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
// `nameOf`, so that the model can take the log's rows on any thread.
void NameTransitionNodes(TransitionsModel& model, const std::vector<LogTransition>& transitions,
                         const std::function<QString(uint16_t)>& nameOf);

}  // namespace vantu
