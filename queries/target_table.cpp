// The s command's target table: first-met order, a hash index, and the two sorts.
#include "queries/target_table.h"

#include <algorithm>
#include <bit>
#include <new>

#include "platform/console.h"
#include "platform/runtime_error.h"

namespace {

// The place of `target` in the index, or the empty place where it belongs.
TargetIndexPlace& IndexPlace(TargetTable& table, int32_t target) {
  const uint32_t mask = static_cast<uint32_t>(table.index.size()) - 1;
  // Fibonacci hashing spreads neighbouring targets over the whole index.
  uint32_t i =
      static_cast<uint32_t>((static_cast<uint64_t>(static_cast<uint32_t>(target)) * 0x9E3779B97F4A7C15ull) >>
                            (64 - std::countr_zero(table.index.size())));
  for (;;) {
    TargetIndexPlace& place = table.index[i];
    if (place.entry == 0 || place.target == target) return place;
    i = (i + 1) & mask;
  }
}

// Rebuilds the index at `size` places from the entries.
void Reindex(TargetTable& table, size_t size) {
  table.index.assign(size, TargetIndexPlace{0, 0});
  for (int32_t i = 1; i <= table.entryCount; ++i)
    IndexPlace(table, table.entry[i].target) = {table.entry[i].target, i};
}

}  // namespace

std::unique_ptr<TargetTable> NewTargetTable(int32_t capacity) {
  try {
    auto table = std::make_unique<TargetTable>();
    table->capacity = capacity;
    table->entry.resize(1);
    table->entry.reserve(static_cast<size_t>(std::min(capacity, TargetCapacity)) + 1);
    Reindex(*table, TargetIndexSize);
    return table;
  } catch (const std::bad_alloc&) {
    Fail(ErrorOutOfMemory);
  }
}

void AddTarget(TargetTable& table, int32_t target) {
  TargetIndexPlace& place = IndexPlace(table, target);
  if (place.entry != 0) {
    ++table.entry[place.entry].count;
    return;
  }
  if (table.entryCount == table.capacity) return;  // full: a new target is not kept
  try {
    table.entry.push_back(TargetEntry{target, 1});
    ++table.entryCount;
    place = TargetIndexPlace{target, table.entryCount};
    // At most 40 % full.
    if (static_cast<size_t>(table.entryCount) * 5 > table.index.size() * 2)
      Reindex(table, table.index.size() * 2);
  } catch (const std::bad_alloc&) {
    Fail(ErrorOutOfMemory);
  }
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
  TargetEntry* first = table.entry.data() + 1;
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
