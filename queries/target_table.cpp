// The s command's target table: first-met order, a hash index, and the two sorts.
#include "queries/target_table.h"

#include <algorithm>
#include <new>

#include "platform/console.h"
#include "platform/runtime_error.h"

std::unique_ptr<TargetTable> NewTargetTable() {
  std::unique_ptr<TargetTable> table(new (std::nothrow) TargetTable());
  if (!table) Fail(ErrorOutOfMemory);
  return table;
}

namespace {

static_assert((TargetIndexSize & (TargetIndexSize - 1)) == 0 && TargetIndexSize >= 2 * TargetCapacity);

// The place of `target` in the index, or the empty place where it belongs.
TargetIndexPlace& IndexPlace(TargetTable& table, int32_t target) {
  // Fibonacci hashing spreads neighbouring targets over the whole index.
  uint32_t i = (static_cast<uint32_t>(target) * 2654435769u) >> 17;
  for (;;) {
    TargetIndexPlace& place = table.index[i];
    if (place.entry == 0 || place.target == target) return place;
    i = (i + 1) & (TargetIndexSize - 1);
  }
}

}  // namespace

void AddTarget(TargetTable& table, int32_t target) {
  TargetIndexPlace& place = IndexPlace(table, target);
  if (place.entry != 0) {
    ++table.entry[place.entry].count;
    return;
  }
  if (table.entryCount == TargetCapacity) return;  // full: a new target is not kept
  ++table.entryCount;
  table.entry[table.entryCount] = TargetEntry{target, 1};
  place = TargetIndexPlace{target, table.entryCount};
}

namespace {

// The sort's progress: a dot for every multiple of 50 up to the entry count m, all written
// before the sort, which itself takes no time the user could see.
void WriteSortDots(int32_t m) {
  for (int32_t k = 50; k <= m; k += 50) {
    ConsoleWrite(".");
    ConsoleFlush();
  }
}

template <typename Before>
void SortEntries(TargetTable& table, Before before) {
  const int32_t m = table.entryCount;
  WriteSortDots(m);
  TargetEntry* first = table.entry + 1;
  std::sort(first, first + m, before);
  for (int32_t i = 1; i <= m; ++i) IndexPlace(table, table.entry[i].target).entry = i;
}

}  // namespace

void SortByCount(TargetTable& table) {
  SortEntries(table, [](const TargetEntry& a, const TargetEntry& b) {
    return a.count != b.count ? a.count > b.count : a.target < b.target;
  });
}

void SortByTarget(TargetTable& table) {
  SortEntries(table, [](const TargetEntry& a, const TargetEntry& b) { return a.target < b.target; });
}

BigNumber LongToBigNumber(int32_t n) {
  const uint32_t value = static_cast<uint32_t>(n);
  BigNumber b{};
  b.word[0] = static_cast<uint16_t>(value & 0xFFFF);
  b.word[1] = static_cast<uint16_t>(value >> 16);
  b.length = value <= 0xFFFF ? 2 : 4;
  return b;
}

int32_t BigNumberToLong(const BigNumber& b) {
  const uint32_t high = b.length >= 4 ? b.word[1] : 0;
  return static_cast<int32_t>((high << 16) | b.word[0]);
}
