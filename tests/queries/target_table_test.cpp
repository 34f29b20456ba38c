// The target table against a literal model: linear search in first-met order and the
// quadratic bubble sorts with their dots.
#include "queries/target_table.h"

#include <random>
#include <string>
#include <vector>

#include "tests/queries/query_fixture.h"

namespace {

struct Entry {
  int32_t target;
  uint32_t count;
};

// The plain table: entries in first-met order, found by a linear search.
void ModelAdd(std::vector<Entry>& model, int32_t target) {
  for (Entry& e : model)
    if (e.target == target) {
      ++e.count;
      return;
    }
  model.push_back({target, 1});
}

// A bubble sort: pass k = 2..m, a dot when k is a multiple of 50, then
// j from m down to k swapping entries j-1 and j when `swap` says so. Entries from 1.
template <typename Swap>
int ModelBubbleSort(std::vector<Entry>& model, Swap swap) {
  const int m = static_cast<int>(model.size());
  int dots = 0;
  for (int k = 2; k <= m; ++k) {
    if (k % 50 == 0) ++dots;
    for (int j = m; j >= k; --j)
      if (swap(model[j - 2], model[j - 1])) std::swap(model[j - 2], model[j - 1]);
  }
  return dots;
}

bool CountSwap(const Entry& a, const Entry& b) {
  return a.count < b.count || (a.count == b.count && a.target > b.target);
}
bool TargetSwap(const Entry& a, const Entry& b) { return a.target > b.target; }

void ExpectSameEntries(const TargetTable& table, const std::vector<Entry>& model) {
  ASSERT_EQ(table.entryCount, static_cast<int32_t>(model.size()));
  for (size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(table.entry[i + 1].target, model[i].target) << "entry " << i + 1;
    ASSERT_EQ(table.entry[i + 1].count, model[i].count) << "entry " << i + 1;
  }
}

using TargetTableTest = QueryFixture;

TEST_F(TargetTableTest, AgreesWithTheLiteralTableAndSorts) {
  std::mt19937 random(20261222);
  // Sizes around the dot boundaries; targets signed, with many repeats and ties.
  for (const int distinct : {0, 1, 2, 49, 50, 99, 100, 777, 10000}) {
    Type("");
    std::unique_ptr<TargetTable> table = NewTargetTable();
    std::vector<Entry> model;
    std::uniform_int_distribution<int32_t> pick(-5, distinct * 3);
    while (static_cast<int>(model.size()) < distinct) {
      int32_t target = pick(random) * 7919;
      if (random() % 4 == 0 && !model.empty()) target = model[random() % model.size()].target;
      AddTarget(*table, target);
      ModelAdd(model, target);
    }
    ExpectSameEntries(*table, model);

    const int dots = ModelBubbleSort(model, CountSwap);
    SortByCount(*table);
    ExpectSameEntries(*table, model);
    EXPECT_EQ(ScriptedTranscript(), std::string(dots, '.')) << distinct;

    // Counting goes on at the right entries after a sort.
    if (!model.empty()) {
      AddTarget(*table, model.back().target);
      ++model.back().count;
      ExpectSameEntries(*table, model);
    }

    ModelBubbleSort(model, TargetSwap);
    SortByTarget(*table);
    ExpectSameEntries(*table, model);
    StopConsole();
  }
}

TEST_F(TargetTableTest, CountsCompareUnsignedTargetsSigned) {
  Type("");
  std::unique_ptr<TargetTable> table = NewTargetTable();
  for (const int32_t t : {5, -3, 5, 2147483647, -2147483647 - 1, -3, 0}) AddTarget(*table, t);
  std::vector<Entry> model{{5, 2}, {-3, 2}, {2147483647, 1}, {-2147483647 - 1, 1}, {0, 1}};
  ExpectSameEntries(*table, model);
  SortByCount(*table);
  ExpectSameEntries(*table, {{-3, 2}, {5, 2}, {-2147483647 - 1, 1}, {0, 1}, {2147483647, 1}});
  SortByTarget(*table);
  ExpectSameEntries(*table, {{-2147483647 - 1, 1}, {-3, 2}, {0, 1}, {5, 2}, {2147483647, 1}});
}

TEST(NumberCells, LongToBigNumberAndBack) {
  const struct {
    int32_t n;
    uint16_t length;
  } cases[] = {{0, 2}, {1, 2}, {2, 2}, {65535, 2}, {65536, 4}, {65537, 4}, {2147483647, 4}};
  for (const auto& c : cases) {
    const BigNumber b = LongToBigNumber(c.n);
    EXPECT_EQ(b.length, c.length) << c.n;
    EXPECT_EQ(CompareBig(b, SmallBig(static_cast<uint64_t>(c.n))), BigEqual) << c.n;
    EXPECT_EQ(BigNumberToLong(b), c.n);
  }
}

}  // namespace
