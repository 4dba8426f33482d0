/*
 * Implements undo steps that hold the whole graph before and after an edit and reload one of the
 * two into the model. The base class does the loading; the derived classes add a label, and moves
 * and reorders also an id, by which QUndoStack offers a newly pushed command to the one before it
 * for merging. A merge keeps the older step's previous state and takes the newer step's current
 * state, so one undo goes back past the whole run.
 */
#include "undocommands.h"

#include <utility>

#include "behaviortreegraphmodel.h"

UndoadbleCommand::UndoadbleCommand(BehaviorTreeInstanceGraphModel* model, const Snapshot& before,
                                   const Snapshot& current)
  : _graphModel(model), _current(current), _previous(before)
{
}

void UndoadbleCommand::undo()
{
  _graphModel->loadState(_previous);
}

void UndoadbleCommand::redo()
{
  if (_initialized)
  {
    _graphModel->loadState(_current);
  }
  // From here on a redo follows an undo, so the canvas shows the previous state and has to be
  // reloaded.
  _initialized = true;
}

AddCommand::AddCommand(BehaviorTreeInstanceGraphModel* model, const Snapshot& before, const Snapshot& current,
                       BtGraphics::NodeId nodeId)
  : UndoadbleCommand(model, before, current), _nodeId(nodeId)
{
}

QString AddCommand::text() const
{
  return QStringLiteral("Add node");
}

EditCommand::EditCommand(BehaviorTreeInstanceGraphModel* model, const Snapshot& before, const Snapshot& current,
                         BtGraphics::NodeId nodeId)
  : UndoadbleCommand(model, before, current), _nodeId(nodeId)
{
}

QString EditCommand::text() const
{
  return QStringLiteral("Edit node");
}

MoveCommand::MoveCommand(BehaviorTreeInstanceGraphModel* model, const Snapshot& before, const Snapshot& current,
                         BtGraphics::NodeId nodeId)
  : UndoadbleCommand(model, before, current), _nodeId(nodeId)
{
}

QString MoveCommand::text() const
{
  return QStringLiteral("Move node");
}

int MoveCommand::id() const
{
  return MOVE_NODE;
}

bool MoveCommand::mergeWith(const QUndoCommand* other)
{
  const auto* next = dynamic_cast<const MoveCommand*>(other);
  // Moving node 3 twice leaves one step, while moving node 3 and then node 4 leaves two.
  if (next == nullptr || next->_graphModel != _graphModel || next->_nodeId != _nodeId)
  {
    return false;
  }
  _current = next->_current;
  return true;
}

QString ReorderCommand::text() const
{
  return QStringLiteral("Reorder");
}

int ReorderCommand::id() const
{
  return REORDER;
}

bool ReorderCommand::mergeWith(const QUndoCommand* other)
{
  const auto* next = dynamic_cast<const ReorderCommand*>(other);
  if (next == nullptr)
  {
    return false;
  }
  // Steps A to B and B to C become A to C; the previous state stays A.
  _current = next->_current;
  // Structural equality of the two documents is what comparing their text would find.
  if (_current == _previous || (_current && _previous && *_current == *_previous))
  {
    // A to B followed by B to A ends as A to A, and QUndoStack drops a command that is obsolete
    // after a merge.
    setObsolete(true);
  }
  return true;
}

SimpleCommand::SimpleCommand(BehaviorTreeInstanceGraphModel* model, const Snapshot& before, const Snapshot& current,
                             QString text)
  : UndoadbleCommand(model, before, current), _text(std::move(text))
{
}

QString SimpleCommand::text() const
{
  return _text;
}
