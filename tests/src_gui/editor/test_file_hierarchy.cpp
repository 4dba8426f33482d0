/*
 * Checks which subtrees a file's trees refer to, how self references are told apart from longer
 * call cycles, and how a debounced batch groups its requests. The hierarchy tests store XML
 * through the fixture's controller, read the references of one path as a map and hand that map to
 * the cycle analysis. The batch tests let the Qt event loop run for real milliseconds, so their
 * results rest on the delays chosen here.
 */
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "data_controller_fixture.h"
#include "editor/file_hierarchy.h"
#include "utils/debounced_batch.h"

using test_support::ControllerTest;

namespace
{
// Copies into an ordered std::set so that the names compare with a literal set whatever order
// TreeNameSet iterates in.
std::set<std::string> sorted(const vantu::TreeNameSet& names)
{
  return {names.begin(), names.end()};
}

TEST_F(ControllerTest, HierarchyResultsPerFile)
{
  // A and B call each other, C calls into that cycle without being on it, and S calls itself as
  // well as T, which calls S back. S therefore belongs in both results and C in neither. Elsewhere
  // has no tree here but is still kept as a reference.
  storeTrees("/f/one.xml",
             "<root BRNCR_format=\"4\">"
             "<BehaviorTree ID=\"A\"><SubTree ID=\"B\"/></BehaviorTree>"
             "<BehaviorTree ID=\"B\"><SubTree ID=\"A\"/></BehaviorTree>"
             "<BehaviorTree ID=\"C\"><Sequence><SubTree ID=\"A\"/><SubTree ID=\"Elsewhere\"/></Sequence></BehaviorTree>"
             "<BehaviorTree ID=\"S\"><Sequence><SubTree ID=\"S\"/><SubTree ID=\"T\"/></Sequence></BehaviorTree>"
             "<BehaviorTree ID=\"T\"><SubTree ID=\"S\"/></BehaviorTree></root>");
  // Reuses the ID A with another body, so references looked up by name alone would mix the two
  // files.
  storeTrees("/f/two.xml",
             "<root BRNCR_format=\"4\"><BehaviorTree ID=\"A\"><SubTree ID=\"A\"/></BehaviorTree></root>");

  const vantu::SubtreeRefMap one = FileSubtreeReferences(controller.trees(), "/f/one.xml", nullptr);
  ASSERT_EQ(one.size(), 5u);  // only this file's trees are keys
  EXPECT_EQ(sorted(one.at("C")), (std::set<std::string>{"A", "Elsewhere"}));

  const auto analysis = vantu::analyzeTreeHierarchy(one);
  EXPECT_EQ(sorted(analysis.selfReferences), std::set<std::string>{"S"});
  EXPECT_EQ(sorted(analysis.treesInCycles), (std::set<std::string>{"A", "B", "S", "T"}));

  // A direct self call is not counted as a cycle.
  const auto two = vantu::analyzeTreeHierarchy(FileSubtreeReferences(controller.trees(), "/f/two.xml", nullptr));
  EXPECT_EQ(sorted(two.selfReferences), std::set<std::string>{"A"});
  EXPECT_TRUE(two.treesInCycles.empty());

  EXPECT_TRUE(FileSubtreeReferences(controller.trees(), "/f/none.xml", nullptr).empty());
}

TEST_F(ControllerTest, ShownTreesCountAsTheirCanvasHasThem)
{
  storeTrees("/f/one.xml",
             "<root BRNCR_format=\"4\">"
             "<BehaviorTree ID=\"A\"><SubTree ID=\"A\"/></BehaviorTree>"
             "<BehaviorTree ID=\"B\"><SubTree ID=\"B\"/></BehaviorTree></root>");
  std::vector<TreeID> asked;
  // A returned set replaces the stored references even when it is empty, while nullopt falls back
  // to the stored tree.
  const auto refs = FileSubtreeReferences(controller.trees(), "/f/one.xml",
                                          [&](const TreeID& id) -> std::optional<vantu::TreeNameSet> {
                                            asked.push_back(id);
                                            if (id.treeName == "A")
                                            {
                                              return vantu::TreeNameSet{};  // the self call was deleted on the canvas
                                            }
                                            return std::nullopt;
                                          });
  EXPECT_EQ(asked, (std::vector<TreeID>{{"/f/one.xml", "A"}, {"/f/one.xml", "B"}}));
  EXPECT_TRUE(refs.at("A").empty());
  EXPECT_EQ(sorted(refs.at("B")), std::set<std::string>{"B"});
}

TEST(DebouncedBatch, OneBatchPerBurst)
{
  std::vector<std::set<QString>> batches;
  // Ten requests 5 ms apart take about 50 ms, longer than the 30 ms delay, so a timer that was not
  // restarted would fire inside the loop.
  vantu::DebouncedBatch<QString> batch(30, [&](const std::set<QString>& keys) { batches.push_back(keys); });
  for (int i = 0; i < 10; ++i)
  {
    batch.schedule(i % 2 ? "/b.xml" : "/a.xml");
    QTest::qWait(5);  // each request postpones the batch
  }
  EXPECT_TRUE(batches.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !batches.empty(); }, 2000));
  // Twice the delay, to give a stray second batch time to arrive before the count is checked.
  QTest::qWait(60);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0], (std::set<QString>{"/a.xml", "/b.xml"}));
  EXPECT_FALSE(batch.isPending());
}

TEST(DebouncedBatch, KeysScheduledByTheCallbackStartTheNextBatch)
{
  std::vector<std::set<int>> batches;
  // The callback needs the batch it is passed to, so it goes through a pointer that must be set
  // before the event loop runs.
  vantu::DebouncedBatch<int>* self = nullptr;
  vantu::DebouncedBatch<int> batch(10, [&](const std::set<int>& keys) {
    batches.push_back(keys);
    // Rescheduling on the first call alone keeps the batches from going on for ever.
    if (batches.size() == 1)
    {
      self->schedule(7);
    }
  });
  self = &batch;
  batch.schedule(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return batches.size() == 2; }, 2000));
  EXPECT_EQ(batches[0], std::set<int>{1});
  EXPECT_EQ(batches[1], std::set<int>{7});
}

TEST(DebouncedBatch, DestroyedBatchDropsPendingKeys)
{
  int calls = 0;
  {
    vantu::DebouncedBatch<int> batch(5, [&](const std::set<int>&) { ++calls; });
    batch.schedule(1);
  }
  // Well past the 5 ms delay, so a timer that outlived the batch would have raised the count.
  QTest::qWait(30);
  EXPECT_EQ(calls, 0);
}
}  // namespace
