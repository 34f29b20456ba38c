#include "factor/siqs/linear_algebra.h"

#include <algorithm>
#include <map>

namespace siqs {

std::vector<std::vector<uint32_t>> FindDependencies(const std::vector<MatrixRow>& rows,
                                                    int wanted,
                                                    const std::function<bool()>& stop,
                                                    bool& stopped) {
  stopped = false;
  // Dense numbering of the columns in use.
  std::map<uint32_t, uint32_t> dense;
  for (const MatrixRow& r : rows) {
    for (uint32_t c : r.columns) dense.emplace(c, 0);
  }
  uint32_t next = 0;
  for (auto& [column, index] : dense) index = next++;
  const size_t columns = dense.size();
  const size_t rowCount = rows.size();
  const size_t words = (rowCount + 63) / 64;
  // Transposed: one bit line per column, one bit per row.
  std::vector<uint64_t> m(columns * words, 0);
  for (size_t r = 0; r < rowCount; ++r) {
    for (uint32_t c : rows[r].columns) {
      m[dense[c] * words + r / 64] ^= 1ull << (r % 64);
    }
  }
  std::vector<uint32_t> pivotOf;  // pivotOf[line] = the row (bit) it pivots
  std::vector<bool> isPivot(rowCount, false);
  size_t rank = 0;
  for (size_t bit = 0; bit < rowCount && rank < columns; ++bit) {
    if (stop && bit % 64 == 0 && stop()) {
      stopped = true;
      return {};
    }
    const size_t w = bit / 64;
    const uint64_t mask = 1ull << (bit % 64);
    size_t line = rank;
    while (line < columns && (m[line * words + w] & mask) == 0) ++line;
    if (line == columns) continue;
    if (line != rank) {
      std::swap_ranges(m.begin() + line * words, m.begin() + (line + 1) * words,
                       m.begin() + rank * words);
    }
    const uint64_t* p = &m[rank * words];
    for (size_t other = 0; other < columns; ++other) {
      if (other == rank) continue;
      uint64_t* q = &m[other * words];
      if ((q[w] & mask) == 0) continue;
      // Bits before w are zero in the pivot line except at free rows, which must be carried.
      for (size_t k = 0; k < words; ++k) q[k] ^= p[k];
    }
    pivotOf.push_back(static_cast<uint32_t>(bit));
    isPivot[bit] = true;
    ++rank;
  }
  std::vector<std::vector<uint32_t>> result;
  for (size_t free = 0; free < rowCount && static_cast<int>(result.size()) < wanted; ++free) {
    if (isPivot[free]) continue;
    std::vector<uint32_t> dep{static_cast<uint32_t>(free)};
    const size_t w = free / 64;
    const uint64_t mask = 1ull << (free % 64);
    for (size_t line = 0; line < rank; ++line) {
      if (m[line * words + w] & mask) dep.push_back(pivotOf[line]);
    }
    std::sort(dep.begin(), dep.end());
    result.push_back(std::move(dep));
  }
  return result;
}

}  // namespace siqs
