#include "factor/siqs/filter.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <queue>
#include <unordered_map>

namespace siqs {
namespace {

// Columns heavier than this at the start are never merged and carry no row list.
constexpr uint32_t TrackedWeight = 64;

}  // namespace

std::vector<uint32_t> SymmetricDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::vector<uint32_t> out;
  out.reserve(a.size() + b.size());
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

std::vector<uint32_t> WithoutLonePrimes(const std::vector<std::array<uint64_t, 2>>& large,
                                        const std::function<bool()>& stop, bool& stopped) {
  stopped = false;
  std::vector<uint32_t> kept(large.size());
  for (uint32_t i = 0; i < kept.size(); ++i) kept[i] = i;
  uint64_t seen = 0;
  for (;;) {
    std::unordered_map<uint64_t, uint32_t> count;
    for (const uint32_t i : kept) {
      if (stop && ++seen % 65536 == 0 && stop()) {
        stopped = true;
        return {};
      }
      for (uint64_t l : large[i]) {
        if (l != 1) ++count[l];
      }
    }
    std::vector<uint32_t> next;
    next.reserve(kept.size());
    for (const uint32_t i : kept) {
      bool alone = false;
      for (uint64_t l : large[i]) alone = alone || (l != 1 && count[l] == 1);
      // p^2 from two equal large primes counts twice and never stands alone
      if (!alone) next.push_back(i);
    }
    if (next.size() == kept.size()) return kept;
    kept = std::move(next);
  }
}

std::vector<MatrixRow> BuildRows(const std::vector<const Relation*>& relations,
                                 const std::vector<std::pair<uint64_t, uint64_t>>& keys, uint32_t baseSize,
                                 uint32_t& columnCount) {
  // Keep the first of every group of equal values.
  std::vector<uint32_t> order(relations.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t i, uint32_t j) { return keys[i] < keys[j]; });
  std::vector<bool> keep(relations.size(), true);
  for (size_t k = 1; k < order.size(); ++k) {
    if (keys[order[k]] == keys[order[k - 1]]) keep[order[k]] = false;
  }
  std::map<uint64_t, uint32_t> largeColumn;
  for (size_t i = 0; i < relations.size(); ++i) {
    if (!keep[i]) continue;
    for (uint64_t l : relations[i]->large) {
      if (l != 1) largeColumn.emplace(l, 0);
    }
  }
  uint32_t next = baseSize;
  for (auto& [prime, column] : largeColumn) column = next++;
  columnCount = next;
  std::vector<MatrixRow> rows;
  for (size_t i = 0; i < relations.size(); ++i) {
    if (!keep[i]) continue;
    MatrixRow row;
    const auto& cols = relations[i]->columns;  // ascending with multiplicity
    for (size_t k = 0; k < cols.size();) {
      size_t e = k;
      while (e < cols.size() && cols[e] == cols[k]) ++e;
      if ((e - k) % 2 == 1) row.columns.push_back(cols[k]);
      k = e;
    }
    const Relation& r = *relations[i];
    if (r.large[0] != 1 && r.large[0] == r.large[1]) {
      // p^2: even, no column
    } else {
      for (uint64_t l : r.large) {
        if (l != 1) row.columns.push_back(largeColumn[l]);
      }
    }
    std::sort(row.columns.begin(), row.columns.end());
    row.relations.push_back(static_cast<uint32_t>(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

bool ReduceMatrix(std::vector<MatrixRow>& rows, uint32_t columnCount, int maxMerge, int keepExcess,
                  const std::function<bool()>& stop) {
  // The passes over every row are asked along the way too.
  auto stopAt = [&stop](uint32_t row) { return stop && row % 4096 == 4095 && stop(); };
  std::vector<uint32_t> weight(columnCount, 0);
  for (uint32_t i = 0; i < rows.size(); ++i) {
    if (stopAt(i)) return false;
    for (uint32_t c : rows[i].columns) ++weight[c];
  }
  std::vector<bool> tracked(columnCount);
  std::vector<std::vector<uint32_t>> rowsOf(columnCount);
  for (uint32_t c = 0; c < columnCount; ++c) tracked[c] = weight[c] <= TrackedWeight;
  for (uint32_t i = 0; i < rows.size(); ++i) {
    if (stopAt(i)) return false;
    for (uint32_t c : rows[i].columns) {
      if (tracked[c]) rowsOf[c].push_back(i);
    }
  }
  // (weight, column) of tracked columns, lightest first. An entry goes stale when its column's
  // weight changes (the new weight has its own entry) and is dropped when it comes up: cheaper
  // than an ordered set's erase and insert at every change, in the same order.
  using Entry = std::pair<uint32_t, uint32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  for (uint32_t c = 0; c < columnCount; ++c) {
    if (tracked[c] && !rowsOf[c].empty()) queue.emplace(rowsOf[c].size(), c);
  }
  std::vector<bool> alive(rows.size(), true);
  auto toggle = [&](uint32_t c, uint32_t row) {
    auto& list = rowsOf[c];
    auto it = std::find(list.begin(), list.end(), row);
    if (it != list.end()) {
      list.erase(it);
    } else {
      list.push_back(row);
    }
    if (!list.empty()) queue.emplace(list.size(), c);
  };
  auto removeRow = [&](uint32_t row) {
    alive[row] = false;
    for (uint32_t c : rows[row].columns) {
      if (tracked[c]) toggle(c, row);
    }
  };
  for (uint64_t step = 1; !queue.empty(); ++step) {
    // A merge of heavy columns takes tens of microseconds: a poll every 256 of them.
    if (stop && step % 256 == 0 && stop()) return false;
    const auto [w, c] = queue.top();
    if (rowsOf[c].size() != w) {
      queue.pop();
      continue;
    }
    if (w > static_cast<uint32_t>(maxMerge)) break;
    queue.pop();
    std::vector<uint32_t> list = rowsOf[c];
    if (w == 1) {
      removeRow(list[0]);
      continue;
    }
    // The lightest row (the first by index among equals) pivots; the others absorb it.
    uint32_t pivot = list[0];
    for (uint32_t r : list) {
      if (rows[r].columns.size() < rows[pivot].columns.size() ||
          (rows[r].columns.size() == rows[pivot].columns.size() && r < pivot)) {
        pivot = r;
      }
    }
    std::sort(list.begin(), list.end());
    for (uint32_t r : list) {
      if (r == pivot) continue;
      for (uint32_t pc : rows[pivot].columns) {
        if (tracked[pc]) toggle(pc, r);
      }
      rows[r].columns = SymmetricDifference(rows[r].columns, rows[pivot].columns);
      rows[r].relations = SymmetricDifference(rows[r].relations, rows[pivot].relations);
    }
    removeRow(pivot);
  }
  // Too many rows only slow the dense stage: drop the heaviest.
  std::vector<uint32_t> used(columnCount, 0);
  uint32_t live = 0;
  for (uint32_t i = 0; i < rows.size(); ++i) {
    if (stopAt(i)) return false;
    if (!alive[i]) continue;
    ++live;
    for (uint32_t c : rows[i].columns) ++used[c];
  }
  const uint32_t columnsInUse =
      static_cast<uint32_t>(std::count_if(used.begin(), used.end(), [](uint32_t u) { return u; }));
  std::vector<MatrixRow> kept;
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < rows.size(); ++i) {
    if (alive[i]) order.push_back(i);
  }
  if (live > columnsInUse + static_cast<uint32_t>(keepExcess)) {
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return rows[a].columns.size() < rows[b].columns.size(); });
    order.resize(columnsInUse + keepExcess);
    std::sort(order.begin(), order.end());
  }
  for (uint32_t i : order) kept.push_back(std::move(rows[i]));
  rows = std::move(kept);
  return true;
}

}  // namespace siqs
