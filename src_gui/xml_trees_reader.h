#pragma once

#include <QByteArray>

#include "data_controller.h"

// Reads a tree document that an executor sent or a log recorded: its "TreeNodesModel" models
// into the library, replacing differing ones unasked (the document's are the ones it ran), and
// its trees into `trees`, storing none in the project. False when any of the three steps fails.
bool ReadModelsAndTrees(DataController& data, const QByteArray& xml, DataController::TreeMap& trees);
