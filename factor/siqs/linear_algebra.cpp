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
  // Forward elimination only: the lines not yet used as pivots are zero in every earlier bit
  // (pivot bits were cleared, free bits had no 1 left), so each XOR starts at the pivot's word.
  std::vector<uint32_t> pivotOf;  // pivotOf[line] = the row (bit) it pivots
  std::vector<bool> isPivot(rowCount, false);
  size_t rank = 0;
  for (size_t bit = 0; bit < rowCount && rank < columns; ++bit) {
    if (stop && bit % 4 == 0 && stop()) {
      stopped = true;
      return {};
    }
    const size_t w = bit / 64;
    const uint64_t mask = 1ull << (bit % 64);
    size_t line = rank;
    while (line < columns && (m[line * words + w] & mask) == 0) ++line;
    if (line == columns) continue;
    if (line != rank) {
      std::swap_ranges(m.begin() + line * words + w, m.begin() + (line + 1) * words,
                       m.begin() + rank * words + w);
    }
    const uint64_t* p = &m[rank * words];
    for (size_t other = rank + 1; other < columns; ++other) {
      uint64_t* q = &m[other * words];
      if ((q[w] & mask) == 0) continue;
      for (size_t k = w; k < words; ++k) q[k] ^= p[k];
    }
    pivotOf.push_back(static_cast<uint32_t>(bit));
    isPivot[bit] = true;
    ++rank;
  }
  // Each free row f gives the solution with x_f = 1 and the other free rows 0, the pivot rows
  // found by back substitution from the last pivot line up.
  std::vector<std::vector<uint32_t>> result;
  std::vector<uint64_t> x(words);
  for (size_t free = 0; free < rowCount && static_cast<int>(result.size()) < wanted; ++free) {
    if (isPivot[free]) continue;
    std::fill(x.begin(), x.end(), 0);
    x[free / 64] |= 1ull << (free % 64);
    for (size_t line = rank; line-- > 0;) {
      const size_t bit = pivotOf[line];
      const uint64_t* q = &m[line * words];
      uint64_t parity = 0;
      for (size_t k = bit / 64; k < words; ++k) parity ^= q[k] & x[k];
      if (__builtin_popcountll(parity) & 1) x[bit / 64] |= 1ull << (bit % 64);
    }
    std::vector<uint32_t> dep;
    for (size_t r = 0; r < rowCount; ++r) {
      if ((x[r / 64] >> (r % 64)) & 1u) dep.push_back(static_cast<uint32_t>(r));
    }
    result.push_back(std::move(dep));
  }
  return result;
}

}  // namespace siqs
