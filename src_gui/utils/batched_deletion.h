#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstddef>
#include <deque>

namespace vantu
{

// Deletes the objects handed to it a few per event-loop turn, and those left when it goes.
// Destroying a node's widget costs about as much as making one: a hundred at once would hold up
// the turn after a deletion, while nobody can see or reach them.
class BatchedDeletion : public QObject
{
public:
  explicit BatchedDeletion(std::size_t perTurn, QObject* parent = nullptr);
  ~BatchedDeletion() override;

  BatchedDeletion(const BatchedDeletion&) = delete;
  BatchedDeletion& operator=(const BatchedDeletion&) = delete;

  // Takes `object` over; one deleted by someone else meanwhile is skipped.
  void add(QObject* object);
  std::size_t pending() const { return _pending.size(); }

private:
  void deleteBatch();

  std::size_t _perTurn;
  std::deque<QPointer<QObject>> _pending;
  QTimer _timer;
};

}  // namespace vantu
