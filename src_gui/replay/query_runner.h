#pragma once

#include <vantu2/log_query.h>

class DataController;
class NodeTransitionsIndex;
class QWidget;

// Evaluates a query as the replay does when the builder requests one: fills its results,
// writes slow runs (over 100 ms) to the application log, and warns the user (`parent`: the
// replay panel) when no node matched or none of them ran. True when the query found results.
bool RunQuery(vantu::LogQuery& query, const DataController& data, const NodeTransitionsIndex& index,
              QWidget* parent);
