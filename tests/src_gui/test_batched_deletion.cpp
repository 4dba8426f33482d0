#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

#include "utils/batched_deletion.h"

namespace
{

std::size_t alive(const std::vector<QPointer<QObject>>& objects)
{
  return static_cast<std::size_t>(std::ranges::count_if(objects, [](const QPointer<QObject>& o) { return !o.isNull(); }));
}

// Turns the event loop one turn at a time until fewer than `count` objects are left.
std::size_t turnUntilFewerThan(const std::vector<QPointer<QObject>>& objects, std::size_t count)
{
  for (int turn = 0; turn < 100 && alive(objects) >= count; ++turn)
  {
    QCoreApplication::processEvents();
  }
  return alive(objects);
}

TEST(BatchedDeletion, DeletesAFewPerTurnUntilAllAreGone)
{
  vantu::BatchedDeletion deletion(3);
  std::vector<QPointer<QObject>> objects;
  for (int i = 0; i < 8; ++i)
  {
    objects.emplace_back(new QObject);
    deletion.add(objects.back());
  }
  // One object deleted by someone else is skipped, and counts for no turn.
  delete objects[1].data();
  EXPECT_EQ(alive(objects), 7u);
  EXPECT_EQ(turnUntilFewerThan(objects, 7), 4u);
  EXPECT_EQ(turnUntilFewerThan(objects, 4), 1u);
  EXPECT_EQ(turnUntilFewerThan(objects, 1), 0u);
  EXPECT_EQ(deletion.pending(), 0u);
}

TEST(BatchedDeletion, DeletesWhatIsLeftWhenItGoes)
{
  std::vector<QPointer<QObject>> objects;
  {
    vantu::BatchedDeletion deletion(2);
    for (int i = 0; i < 5; ++i)
    {
      objects.emplace_back(new QObject);
      deletion.add(objects.back());
    }
    deletion.add(nullptr);
    EXPECT_EQ(deletion.pending(), 5u);
  }
  EXPECT_EQ(alive(objects), 0u);
}

}  // namespace
