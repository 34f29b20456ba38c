// The paths of the record run on several workers: merging into the path that met a term
// first, never in a cycle, and what a path that merged reads from the one it merged into.
#include "chain/run_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A path of the terms `terms` (all registered, the last one met as the end below).
std::shared_ptr<RunPath> Followed(PathTable& table, const std::vector<uint64_t>& terms) {
  auto path = std::make_shared<RunPath>(static_cast<int64_t>(terms.front()));
  for (uint32_t i = 0; i < terms.size(); ++i) {
    EXPECT_EQ(table.MergeOrClaim(SmallBig(terms[i]), path, i), nullptr);
    path->terms.push_back(SmallBig(terms[i]));
    ++path->length;
  }
  return path;
}

TEST(RunPaths, MergeIntoTheFirstPathButNeverInACycle) {
  PathTable table;
  const auto p = Followed(table, {10, 20});
  const auto q = Followed(table, {11, 30});
  // q meets 20, which p met first: q merges into p at p's term 1.
  EXPECT_EQ(table.MergeOrClaim(SmallBig(20), q, 2), p);
  EXPECT_EQ(q->end, RunPath::End::Merged);
  EXPECT_EQ(q->intoIndex, 1u);
  EXPECT_FALSE(table.Settled(*q));  // p still runs
  // p meets 30, q's term: merging would close a cycle (q ends in p), so p goes on itself.
  EXPECT_EQ(table.MergeOrClaim(SmallBig(30), p, 2), nullptr);
  EXPECT_EQ(p->end, RunPath::End::Running);
  // A path meeting its own earlier term (a ring) is not merged either.
  EXPECT_EQ(table.MergeOrClaim(SmallBig(10), p, 3), nullptr);
  p->endTail = {0, 7, TailEnd::EndPoint};
  table.End(*p, RunPath::End::Target);
  EXPECT_TRUE(table.Settled(*q));
  EXPECT_EQ(table.Size(), 4u);
  table.Release(*p);
  table.Release(*q);
  EXPECT_EQ(table.Size(), 0u);
}

TEST(RunPaths, AMergedPathReadsOnFromTheTermItMergedAt) {
  // p: 500 -> 600 (in the file, bound 1000) -> 5000 -> 7000, ends at 7000 (target 7000).
  // q: 900 -> 4000 -> 5000 (p's term 2): its members are 900 and then none of p's before 5000.
  PathTable table;
  const auto p = Followed(table, {500, 600, 5000, 7000});
  p->members = {{0, 500}, {1, 600}};
  p->endTail = {0, 7000, TailEnd::EndPoint};
  const auto q = Followed(table, {900, 4000});
  q->members = {{0, 900}};
  ASSERT_EQ(table.MergeOrClaim(SmallBig(5000), q, 2), p);
  table.End(*p, RunPath::End::Target);
  ASSERT_TRUE(table.Settled(*q));

  EXPECT_EQ(PathTarget(*q), 7000);
  EXPECT_EQ(PathSteps(*q, 0), 3u);  // 900 -> 4000 -> 5000 -> 7000
  EXPECT_EQ(PathSteps(*p, 0), 3u);
  std::vector<int32_t> members;
  AppendPathMembers(*q, 0, members);
  EXPECT_EQ(members, std::vector<int32_t>{900});
  members.clear();
  AppendPathMembers(*p, 1, members);
  EXPECT_EQ(members, std::vector<int32_t>{600});
  // Known tails: 4000 (q's last term) is two steps from p's end; p's 5000 one step.
  const std::optional<KnownTail> tail = PathEndTail(*q, 1000);
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->steps, 2u);
  EXPECT_EQ(tail->end, TailEnd::EndPoint);
  // From p's 600 on, the next term in the file is 600 itself.
  const std::optional<KnownTail> atFile = PathTailAt(*p, 1, 1000);
  ASSERT_TRUE(atFile);
  EXPECT_EQ(atFile->steps, 0u);
  EXPECT_EQ(atFile->end, TailEnd::RecordFound);
  // Steps as one worker counts them: with no record met, to the end; with 600 recorded, p's
  // count stops there.
  EXPECT_EQ(PathStepsAsOneWorker(*q, 1000, [](int32_t) { return false; }), 3u);
  EXPECT_EQ(PathStepsAsOneWorker(*p, 1000, [](int32_t m) { return m == 600; }), 1u);
}

TEST(RunPathsThreads, WorkersOnOneRingNeverWaitInACycle) {
  // Eight workers start at different places of one ring of 40 terms and walk it twice,
  // merging where another worker met the term first. However they meet, every path that
  // merged ends, through its merges, in a path that did not.
  constexpr int Workers = 8;
  constexpr uint64_t RingLength = 40;
  for (int round = 0; round < 20; ++round) {
    PathTable table;
    std::vector<std::shared_ptr<RunPath>> paths;
    for (int w = 0; w < Workers; ++w) paths.push_back(std::make_shared<RunPath>(w));
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int w = 0; w < Workers; ++w) {
      threads.emplace_back([&, w] {
        ++ready;
        while (ready < Workers) {
        }
        const auto& path = paths[w];
        for (uint32_t i = 0; i < 2 * RingLength; ++i) {
          const uint64_t term = 1000 + (w * 5 + i) % RingLength;
          if (table.MergeOrClaim(SmallBig(term), path, i)) return;
          path->terms.push_back(SmallBig(term));
          ++path->length;
        }
        table.End(*path, RunPath::End::Ring);
      });
    }
    for (std::thread& t : threads) t.join();
    for (const auto& path : paths) {
      const RunPath* p = path.get();
      for (int hops = 0; p->end == RunPath::End::Merged && hops <= Workers; ++hops) p = p->into.get();
      ASSERT_EQ(p->end, RunPath::End::Ring) << "merges in a cycle";
      EXPECT_TRUE(table.Settled(*path));
    }
  }
}

}  // namespace
