#include "factor/siqs/block_lanczos.h"

#include <algorithm>
#include <utility>

namespace siqs {
namespace {

using Word = uint64_t;

// A 64 x 64 matrix over GF(2): bit c of row[r] is the entry (r, c).
struct Square {
  Word row[64] = {};
};

Square Identity() {
  Square s;
  for (int r = 0; r < 64; ++r) s.row[r] = Word{1} << r;
  return s;
}

bool IsZero(const Square& a) {
  Word any = 0;
  for (const Word w : a.row) any |= w;
  return any == 0;
}

Square Add(const Square& a, const Square& b) {
  Square s;
  for (int r = 0; r < 64; ++r) s.row[r] = a.row[r] ^ b.row[r];
  return s;
}

// a times diag(mask): the columns outside the mask cleared.
Square MaskColumns(const Square& a, Word mask) {
  Square s;
  for (int r = 0; r < 64; ++r) s.row[r] = a.row[r] & mask;
  return s;
}

// Row vectors times a fixed 64 x 64 matrix by eight look-ups of a byte each.
class Product {
 public:
  explicit Product(const Square& m) {
    for (int j = 0; j < 8; ++j) {
      table_[j][0] = 0;
      for (int v = 1; v < 256; ++v) {
        const int low = __builtin_ctz(static_cast<unsigned>(v));
        table_[j][v] = table_[j][v & (v - 1)] ^ m.row[8 * j + low];
      }
    }
  }
  Word operator()(Word v) const {
    Word out = 0;
    for (int j = 0; j < 8; ++j) out ^= table_[j][(v >> (8 * j)) & 255];
    return out;
  }

 private:
  Word table_[8][256];
};

Square Multiply(const Square& a, const Square& b) {
  const Product times(b);
  Square s;
  for (int r = 0; r < 64; ++r) s.row[r] = times(a.row[r]);
  return s;
}

// a^T b summed over pairs of rows (a, b): per byte of a, the b that came with each value.
class InnerProduct {
 public:
  void Add(Word a, Word b) {
    for (int j = 0; j < 8; ++j) table_[j][(a >> (8 * j)) & 255] ^= b;
  }
  Square Result() const {
    Square s;
    for (int j = 0; j < 8; ++j) {
      for (int bit = 0; bit < 8; ++bit) {
        Word sum = 0;
        for (int v = 0; v < 256; ++v) {
          if ((v >> bit) & 1) sum ^= table_[j][v];
        }
        s.row[8 * j + bit] = sum;
      }
    }
    return s;
  }

 private:
  Word table_[8][256] = {};
};

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The rows with their columns numbered densely: row i's columns are column[start[i] ..
// start[i + 1]).
struct Sparse {
  std::vector<uint32_t> start;
  std::vector<uint32_t> column;
  uint32_t columns = 0;
  size_t Rows() const { return start.size() - 1; }

  // image[c] = the sum of v[i] over the rows i that have column c: R^T v for R the rows.
  void Transposed(const std::vector<Word>& v, std::vector<Word>& image) const {
    image.assign(columns, 0);
    const size_t n = Rows();
    for (size_t i = 0; i < n; ++i) {
      const Word x = v[i];
      for (uint32_t k = start[i]; k < start[i + 1]; ++k) image[column[k]] ^= x;
    }
  }
  // out = R R^T v, the symmetric matrix the iteration works with.
  void Symmetric(const std::vector<Word>& v, std::vector<Word>& out, std::vector<Word>& scratch) const {
    Transposed(v, scratch);
    const size_t n = Rows();
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
      Word x = 0;
      for (uint32_t k = start[i]; k < start[i + 1]; ++k) x ^= scratch[column[k]];
      out[i] = x;
    }
  }
};

Sparse MakeSparse(const std::vector<MatrixRow>& rows) {
  uint32_t highest = 0;
  for (const MatrixRow& r : rows) {
    for (uint32_t c : r.columns) highest = std::max(highest, c + 1);
  }
  std::vector<uint32_t> dense(highest, UINT32_MAX);
  Sparse s;
  s.start.reserve(rows.size() + 1);
  s.start.push_back(0);
  for (const MatrixRow& r : rows) {
    for (uint32_t c : r.columns) {
      if (dense[c] == UINT32_MAX) dense[c] = s.columns++;
      s.column.push_back(dense[c]);
    }
    s.start.push_back(static_cast<uint32_t>(s.column.size()));
  }
  return s;
}

// Montgomery's choice of the columns S_i kept this step, with Winv = S (S^T T S)^-1 S^T for
// T = V^T A V: Gauss-Jordan elimination on [T | I], the columns left out last time first, so
// that every column is chosen again within two steps. Returns the mask of S; `winv` receives
// the inverse.
Word SelectColumns(const Square& t, Word previous, Square& winv) {
  Word left[64], right[64];
  for (int r = 0; r < 64; ++r) {
    left[r] = t.row[r];
    right[r] = Word{1} << r;
  }
  int order[64];
  int count = 0;
  for (int c = 0; c < 64; ++c) {
    if (((previous >> c) & 1) == 0) order[count++] = c;
  }
  for (int c = 0; c < 64; ++c) {
    if ((previous >> c) & 1) order[count++] = c;
  }
  Word selected = 0;
  for (int i = 0; i < 64; ++i) {
    const Word bit = Word{1} << order[i];
    int j = i;
    while (j < 64 && (left[order[j]] & bit) == 0) ++j;
    const bool pivot = j < 64;
    if (!pivot) {
      j = i;
      while (j < 64 && (right[order[j]] & bit) == 0) ++j;
      if (j == 64) return 0;  // cannot happen while [T | I] has full rank
    }
    std::swap(left[order[i]], left[order[j]]);
    std::swap(right[order[i]], right[order[j]]);
    const int p = order[i];
    for (int r = 0; r < 64; ++r) {
      if (r == p) continue;
      if (((pivot ? left[r] : right[r]) & bit) != 0) {
        left[r] ^= left[p];
        right[r] ^= right[p];
      }
    }
    if (pivot) {
      selected |= bit;
    } else {
      left[p] = right[p] = 0;
    }
  }
  for (int r = 0; r < 64; ++r) winv.row[r] = right[r];
  return selected;
}

// Gauss-Jordan elimination of up to 128 bit vectors: each vector either reduces to zero, or
// becomes a pivot whose lowest set bit no other pivot has.
class Eliminator {
 public:
  explicit Eliminator(size_t words) : words_(words) {}
  // Reduces v by the pivots (and c alike, the combination it stands for); true when v became
  // zero, else v joins the pivots.
  bool Reduce(std::vector<Word>& v, std::pair<Word, Word>& c) {
    for (size_t k = 0; k < pivots_.size(); ++k) {
      const size_t b = bit_[k];
      if ((v[b / 64] >> (b % 64)) & 1) {
        for (size_t w = 0; w < words_; ++w) v[w] ^= pivots_[k][w];
        c.first ^= combos_[k].first;
        c.second ^= combos_[k].second;
      }
    }
    size_t b = 0;
    while (b < words_ && v[b] == 0) ++b;
    if (b == words_) return true;
    const size_t bit = 64 * b + static_cast<size_t>(__builtin_ctzll(v[b]));
    // The new pivot's bit leaves every earlier pivot.
    for (size_t k = 0; k < pivots_.size(); ++k) {
      if ((pivots_[k][bit / 64] >> (bit % 64)) & 1) {
        for (size_t w = 0; w < words_; ++w) pivots_[k][w] ^= v[w];
        combos_[k].first ^= c.first;
        combos_[k].second ^= c.second;
      }
    }
    pivots_.push_back(v);
    combos_.push_back(c);
    bit_.push_back(bit);
    return false;
  }

 private:
  size_t words_;
  std::vector<std::vector<Word>> pivots_;
  std::vector<std::pair<Word, Word>> combos_;
  std::vector<size_t> bit_;
};

}  // namespace

std::vector<std::vector<uint32_t>> BlockLanczosDependencies(const std::vector<MatrixRow>& rows, int wanted,
                                                            uint64_t seed, const std::function<bool()>& stop,
                                                            bool& stopped) {
  stopped = false;
  const Sparse a = MakeSparse(rows);
  const size_t n = a.Rows();
  if (n == 0 || wanted <= 0) return {};
  // A X = A Y for random Y: then A (X - Y) = 0, and X - Y with what is left of the last V
  // give the dependencies.
  std::vector<Word> y(n), v0, scratch;
  for (Word& w : y) w = SplitMix(seed);
  a.Symmetric(y, v0, scratch);
  std::vector<Word> v = v0, v1(n, 0), v2(n, 0), av, next(n), x(n, 0);
  Square winv1, winv2, vav1, vaav1;  // of steps i - 1 and i - 2, zero before the start
  Word s1 = ~Word{0};
  const size_t limit = n / 60 + 64;
  size_t iteration = 0;
  for (;; ++iteration) {
    if (iteration > limit) return {};  // broke down: the iteration does not end
    if (stop && iteration % 8 == 7 && stop()) {
      stopped = true;
      return {};
    }
    a.Symmetric(v, av, scratch);
    InnerProduct vav, vaav, vv0;
    for (size_t k = 0; k < n; ++k) {
      vav.Add(v[k], av[k]);
      vaav.Add(av[k], av[k]);
      vv0.Add(v[k], v0[k]);
    }
    const Square t = vav.Result();
    if (IsZero(t)) break;
    const Square t2 = vaav.Result();
    Square winv;
    const Word s = SelectColumns(t, s1, winv);
    if (s == 0) return {};
    const Square d = Add(Identity(), Multiply(winv, Add(MaskColumns(t2, s), t)));
    const Square e = Multiply(winv1, MaskColumns(t, s));
    const Square f = MaskColumns(
        Multiply(Multiply(winv2, Add(Identity(), Multiply(vav1, winv1))), Add(MaskColumns(vaav1, s1), vav1)),
        s);
    const Square g = Multiply(winv, vv0.Result());
    const Product timesD(d), timesE(e), timesF(f), timesG(g);
    for (size_t k = 0; k < n; ++k) {
      next[k] = (av[k] & s) ^ timesD(v[k]) ^ timesE(v1[k]) ^ timesF(v2[k]);
      x[k] ^= timesG(v[k]);
    }
    std::swap(v2, v1);
    std::swap(v1, v);
    std::swap(v, next);
    winv2 = winv1;
    winv1 = winv;
    vav1 = t;
    vaav1 = t2;
    s1 = s;
  }
  // The 128 columns of Z = [X - Y | V]: combinations whose image R^T Z u is zero are
  // dependencies, once the combinations whose Z u is zero or repeats an earlier one are left out.
  for (size_t k = 0; k < n; ++k) x[k] ^= y[k];
  std::vector<Word> image0, image1;
  a.Transposed(x, image0);
  a.Transposed(v, image1);
  const size_t columnWords = (a.columns + 63) / 64;
  std::vector<std::vector<Word>> images(128, std::vector<Word>(columnWords, 0));
  for (uint32_t c = 0; c < a.columns; ++c) {
    for (Word w = image0[c]; w != 0; w &= w - 1) images[__builtin_ctzll(w)][c / 64] |= Word{1} << (c % 64);
    for (Word w = image1[c]; w != 0; w &= w - 1)
      images[64 + __builtin_ctzll(w)][c / 64] |= Word{1} << (c % 64);
  }
  Eliminator byImage(columnWords);
  const size_t rowWords = (n + 63) / 64;
  Eliminator byValue(rowWords);
  std::vector<std::vector<uint32_t>> result;
  for (int j = 0; j < 128 && static_cast<int>(result.size()) < wanted; ++j) {
    std::pair<Word, Word> combo =
        j < 64 ? std::pair<Word, Word>{Word{1} << j, 0} : std::pair<Word, Word>{0, Word{1} << (j - 64)};
    if (!byImage.Reduce(images[j], combo)) continue;
    std::vector<Word> value(rowWords, 0);
    for (size_t k = 0; k < n; ++k) {
      const int bit = __builtin_parityll(x[k] & combo.first) ^ __builtin_parityll(v[k] & combo.second);
      value[k / 64] |= static_cast<Word>(bit) << (k % 64);
    }
    std::vector<Word> copy = value;
    std::pair<Word, Word> unused{0, 0};
    if (byValue.Reduce(copy, unused)) continue;  // zero, or a sum of dependencies already taken
    std::vector<uint32_t> dependency;
    for (size_t k = 0; k < n; ++k) {
      if ((value[k / 64] >> (k % 64)) & 1) dependency.push_back(static_cast<uint32_t>(k));
    }
    result.push_back(std::move(dependency));
  }
  return result;
}

}  // namespace siqs
