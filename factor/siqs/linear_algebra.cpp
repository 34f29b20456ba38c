#include "factor/siqs/linear_algebra.h"

#include <algorithm>
#include <vector>

#include "platform/cpu_features.h"

namespace siqs {
namespace {

constexpr size_t RowsPerPoll = 1024;

// q ^= the sum of the lines whose numbers are the set bits of `set`, over words [from, to); the
// sum stays in registers, eight words at a time.
__attribute__((always_inline)) inline void AddLinesBody(uint64_t* __restrict q,
                                                        const uint64_t* __restrict base, size_t stride,
                                                        uint64_t set, size_t from, size_t to) {
  size_t j = from;
  for (; j + 8 <= to; j += 8) {
    uint64_t sum[8] = {};
    for (uint64_t s = set; s != 0; s &= s - 1) {
      const uint64_t* p = base + static_cast<size_t>(__builtin_ctzll(s)) * stride + j;
      for (int k = 0; k < 8; ++k) sum[k] ^= p[k];
    }
    for (int k = 0; k < 8; ++k) q[j + k] ^= sum[k];
  }
  for (; j < to; ++j) {
    uint64_t sum = 0;
    for (uint64_t s = set; s != 0; s &= s - 1) {
      sum ^= base[static_cast<size_t>(__builtin_ctzll(s)) * stride + j];
    }
    q[j] ^= sum;
  }
}
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void AddLinesAvx2(uint64_t* q, const uint64_t* base, size_t stride,
                                                  uint64_t set, size_t from, size_t to) {
  AddLinesBody(q, base, stride, set, from, to);
}
#else
void AddLinesAvx2(uint64_t* q, const uint64_t* base, size_t stride, uint64_t set, size_t from, size_t to) {
  AddLinesBody(q, base, stride, set, from, to);
}
#endif
void AddLinesPortable(uint64_t* q, const uint64_t* base, size_t stride, uint64_t set, size_t from,
                      size_t to) {
  AddLinesBody(q, base, stride, set, from, to);
}

}  // namespace

std::vector<std::vector<uint32_t>> FindDependencies(const std::vector<MatrixRow>& rows, int wanted,
                                                    const std::function<bool()>& stop, bool& stopped) {
  stopped = false;
  // The numbering and the transposition take a fraction of a second at 80 digits: the poll is
  // asked every RowsPerPoll rows there too.
  auto stoppedAt = [&](size_t r) {
    if (!stop || r % RowsPerPoll != RowsPerPoll - 1 || !stop()) return false;
    stopped = true;
    return true;
  };
  // Dense numbering of the columns in use, in ascending order: a column's number is its place
  // among the distinct columns, read from a table as long as the largest column (sorting the
  // columns, or a tree of them, cost more than the elimination on the sieve's small matrices).
  uint32_t largest = 0;
  for (const MatrixRow& row : rows) {
    for (const uint32_t c : row.columns) largest = std::max(largest, c);
  }
  std::vector<uint32_t> number(static_cast<size_t>(largest) + 1, 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    if (stoppedAt(r)) return {};
    for (const uint32_t c : rows[r].columns) number[c] = 1;
  }
  uint32_t used = 0;
  for (uint32_t& n : number) {
    const uint32_t mark = n;
    n = used;
    used += mark;
  }
  auto numberOf = [&number](uint32_t c) { return static_cast<size_t>(number[c]); };
  const size_t columns = used;
  const size_t rowCount = rows.size();
  const size_t words = (rowCount + 63) / 64;
  // Transposed: one bit line per column, one bit per row.
  std::vector<uint64_t> m(columns * words, 0);
  for (size_t r = 0; r < rowCount; ++r) {
    if (stoppedAt(r)) return {};
    for (uint32_t c : rows[r].columns) {
      m[numberOf(c) * words + r / 64] ^= 1ull << (r % 64);
    }
  }
  // Forward elimination only: the lines not yet used as pivots are zero in every earlier bit
  // (pivot bits were cleared, free bits had no 1 left), so each XOR starts at the pivot's word.
  // The bits go 64 at a time: their pivots are chosen on that word of every line alone, with
  // the swaps and, per line, the set of pivots added to it noted; the rest of the lines then
  // follow in one pass, every line adding the finished pivot lines of its set. The operations
  // are those of one bit at a time, in the same order.
  std::vector<uint32_t> pivotOf;  // pivotOf[line] = the row (bit) it pivots
  std::vector<bool> isPivot(rowCount, false);
  size_t rank = 0;
  std::vector<uint64_t> word, added;  // per line from the word's first rank on
  std::vector<std::pair<size_t, size_t>> swaps;
  const auto addLines = HasAvx2() ? AddLinesAvx2 : AddLinesPortable;
  for (size_t w = 0; w < words && rank < columns; ++w) {
    if (stop && stop()) {
      stopped = true;
      return {};
    }
    const size_t first = rank;
    const size_t lines = columns - first;
    word.resize(lines);
    added.assign(lines, 0);
    for (size_t k = 0; k < lines; ++k) word[k] = m[(first + k) * words + w];
    swaps.clear();
    int pivots = 0;
    for (size_t bit = w * 64; bit < std::min(rowCount, w * 64 + 64) && rank < columns; ++bit) {
      const uint64_t mask = 1ull << (bit % 64);
      size_t line = rank;
      while (line < columns && (word[line - first] & mask) == 0) ++line;
      if (line == columns) continue;
      if (line != rank) {
        std::swap(word[line - first], word[rank - first]);
        std::swap(added[line - first], added[rank - first]);
        swaps.emplace_back(line, rank);
      }
      const uint64_t pivotWord = word[rank - first];
      const uint64_t pivotBit = 1ull << pivots;
      uint64_t* __restrict line0 = word.data();
      uint64_t* __restrict sets = added.data();
      for (size_t other = rank + 1 - first; other < lines; ++other) {
        const uint64_t hit = 0 - ((line0[other] >> (bit % 64)) & 1);  // all ones when set
        line0[other] ^= pivotWord & hit;
        sets[other] |= pivotBit & hit;
      }
      pivotOf.push_back(static_cast<uint32_t>(bit));
      isPivot[bit] = true;
      ++rank;
      ++pivots;
    }
    // The words after w: swaps first, then the pivot lines in order (each adds earlier ones
    // only), then every line below them.
    const size_t from = w + 1;
    for (const auto& [a, b] : swaps) {
      std::swap_ranges(m.begin() + a * words + from, m.begin() + (a + 1) * words,
                       m.begin() + b * words + from);
    }
    for (size_t k = 0; k < lines; ++k) {
      // Large matrices take a while per word: the poll is asked along the way too.
      if (stop && k % 1024 == 1023 && stop()) {
        stopped = true;
        return {};
      }
      m[(first + k) * words + w] = word[k];
      if (added[k] == 0 || from == words) continue;
      addLines(&m[(first + k) * words], &m[first * words], words, added[k], from, words);
    }
  }
  // Each free row f gives the solution with x_f = 1 and the other free rows 0, the pivot rows
  // found by back substitution from the last pivot line up; all solutions go together, so that
  // the matrix is read once.
  std::vector<size_t> frees;
  for (size_t free = 0; free < rowCount && static_cast<int>(frees.size()) < wanted; ++free) {
    if (!isPivot[free]) frees.push_back(free);
  }
  std::vector<uint64_t> x(frees.size() * words, 0);
  for (size_t i = 0; i < frees.size(); ++i) x[i * words + frees[i] / 64] |= 1ull << (frees[i] % 64);
  for (size_t line = rank; line-- > 0;) {
    if (stop && line % 1024 == 1023 && stop()) {
      stopped = true;
      return {};
    }
    const size_t bit = pivotOf[line];
    const uint64_t* q = &m[line * words];
    for (size_t i = 0; i < frees.size(); ++i) {
      uint64_t* xi = &x[i * words];
      uint64_t parity = 0;
      for (size_t k = bit / 64; k < words; ++k) parity ^= q[k] & xi[k];
      if (__builtin_popcountll(parity) & 1) xi[bit / 64] |= 1ull << (bit % 64);
    }
  }
  std::vector<std::vector<uint32_t>> result;
  for (size_t i = 0; i < frees.size(); ++i) {
    const uint64_t* xi = &x[i * words];
    std::vector<uint32_t> dep;
    for (size_t k = 0; k < words; ++k) {
      for (uint64_t bits = xi[k]; bits != 0; bits &= bits - 1) {
        dep.push_back(static_cast<uint32_t>(64 * k + static_cast<size_t>(__builtin_ctzll(bits))));
      }
    }
    result.push_back(std::move(dep));
  }
  return result;
}

}  // namespace siqs
