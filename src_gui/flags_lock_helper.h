#pragma once

class BehaviorTreeInstanceGraphModel;

// Suspends a graph model's write-back and undo recording for a scope. Only a guard that
// switched a flag off switches it on again, so nested guards restore the flags once.
class FlagsLockHelper
{
public:
  FlagsLockHelper(BehaviorTreeInstanceGraphModel* graphModel, bool handleUndoStack, bool handleTreeSync);
  ~FlagsLockHelper();

  FlagsLockHelper(const FlagsLockHelper&) = delete;
  FlagsLockHelper& operator=(const FlagsLockHelper&) = delete;

private:
  bool treeSyncFlag;
  bool undoStackFlag;
  BehaviorTreeInstanceGraphModel* _graph_model;
};
