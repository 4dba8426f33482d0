/*
 * Switches the requested model flags off on construction and back on at the end of the scope.
 */
#include "flags_lock_helper.h"

#include "behaviortreegraphmodel.h"

// Each member records "requested and was on" before anything is switched. With undo already off,
// undoStackFlag is false and the destructor leaves undo off.
FlagsLockHelper::FlagsLockHelper(BehaviorTreeInstanceGraphModel* graphModel, bool handleUndoStack,
                                 bool handleTreeSync)
  : treeSyncFlag(handleTreeSync && graphModel->treeSyncEnabled())
  , undoStackFlag(handleUndoStack && graphModel->undoStackEnabled())
  , _graph_model(graphModel)
{
  if (treeSyncFlag)
  {
    _graph_model->setTreeSyncEnabled(false);
  }
  if (undoStackFlag)
  {
    _graph_model->setUndoStackEnabled(false);
  }
}

FlagsLockHelper::~FlagsLockHelper()
{
  if (treeSyncFlag)
  {
    _graph_model->setTreeSyncEnabled(true);
  }
  if (undoStackFlag)
  {
    _graph_model->setUndoStackEnabled(true);
  }
}
