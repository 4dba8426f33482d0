#pragma once

#include <QJsonDocument>
#include <QString>
#include <QUndoCommand>

#include <memory>

#include <bt_graphics/bt_types.h>

class BehaviorTreeInstanceGraphModel;

// The kind of an undo step; each gives its own command class and text.
enum UndoType : int
{
  ADD_NODE = 0,
  REMOVE_SELECTION = 1,
  REORDER = 2,
  EDIT_NODE = 3,
  ADD_CONNECTION = 4,
  REMOVE_CONNECTION = 5,
  MOVE_NODE = 6,
};

// One undo step as two whole-graph snapshots: undo and redo rebuild the canvas from one of
// them rather than inverting the edit. The snapshots are shared with the neighbouring steps
// and with the model's current state.
class UndoadbleCommand : public QUndoCommand
{
public:
  using Snapshot = std::shared_ptr<QJsonDocument>;

  UndoadbleCommand(BehaviorTreeInstanceGraphModel* model, const Snapshot& before, const Snapshot& current);

  void undo() override;
  // The first call comes from the stack's push, when the canvas already shows the new state.
  void redo() override;
  virtual QString text() const = 0;

  const Snapshot& previousState() const { return _previous; }
  const Snapshot& currentState() const { return _current; }

protected:
  BehaviorTreeInstanceGraphModel* _graphModel;
  Snapshot _current;
  Snapshot _previous;
  bool _initialized = false;
};

class AddCommand : public UndoadbleCommand
{
public:
  AddCommand(BehaviorTreeInstanceGraphModel* model, const Snapshot& before, const Snapshot& current,
             BtGraphics::NodeId nodeId);

  QString text() const override;
  BtGraphics::NodeId nodeId() const { return _nodeId; }

private:
  BtGraphics::NodeId _nodeId;
};

class EditCommand : public UndoadbleCommand
{
public:
  EditCommand(BehaviorTreeInstanceGraphModel* model, const Snapshot& before, const Snapshot& current,
              BtGraphics::NodeId nodeId);

  QString text() const override;
  BtGraphics::NodeId nodeId() const { return _nodeId; }

private:
  BtGraphics::NodeId _nodeId;
};

// Consecutive moves of one node on one canvas make one step.
class MoveCommand : public UndoadbleCommand
{
public:
  MoveCommand(BehaviorTreeInstanceGraphModel* model, const Snapshot& before, const Snapshot& current,
              BtGraphics::NodeId nodeId);

  QString text() const override;
  int id() const override;
  bool mergeWith(const QUndoCommand* other) override;
  BtGraphics::NodeId nodeId() const { return _nodeId; }

private:
  BtGraphics::NodeId _nodeId;
};

// Consecutive arrangements make one step, and none at all when they end where they began.
class ReorderCommand : public UndoadbleCommand
{
public:
  using UndoadbleCommand::UndoadbleCommand;

  QString text() const override;
  int id() const override;
  bool mergeWith(const QUndoCommand* other) override;
};

class SimpleCommand : public UndoadbleCommand
{
public:
  SimpleCommand(BehaviorTreeInstanceGraphModel* model, const Snapshot& before, const Snapshot& current,
                QString text);

  QString text() const override;

private:
  QString _text;
};
