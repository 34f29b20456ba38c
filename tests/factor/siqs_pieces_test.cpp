// Pieces of the quadratic sieve against independent truths: roots mod p squared back,
// Montgomery products against plain division, dependencies whose rows XOR to zero, and
// relations multiplied back to (a x + b)^2 - kN.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bignum/decimal.h"
#include "factor/factorise.h"
#include "factor/siqs/block_lanczos.h"
#include "factor/siqs/factor_base.h"
#include "factor/siqs/filter.h"
#include "factor/siqs/linear_algebra.h"
#include "factor/siqs/multiplier.h"
#include "factor/siqs/native64.h"
#include "factor/siqs/parameters.h"
#include "factor/siqs/polynomial.h"
#include "factor/siqs/relations.h"
#include "factor/siqs/sieve.h"
#include "factor/siqs/square_root.h"
#include "factor/siqs/wide_integer.h"
#include "tests/support/literal_bignum.h"

namespace {

using namespace siqs;

bool IsPrimeByTrial(uint64_t n) {
  if (n < 2) return false;
  for (uint64_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

// Primes with every residue class mod 8 and large powers of 2 in p - 1 (Tonelli-Shanks' loop).
TEST(SiqsSquareRoot, RootSquaresBackForEveryPrimeKind) {
  const uint64_t primes[] = {3,    5,     7,     17,     41,        73,         97,        257,
                             7681, 12289, 65537, 786433, 998244353, 2013265921, 4294967291};
  std::mt19937_64 rng(7);
  for (uint64_t p : primes) {
    ASSERT_TRUE(IsPrimeByTrial(p)) << p;
    for (int i = 0; i < 40; ++i) {
      const uint64_t x = rng() % p;
      const uint64_t square = static_cast<uint64_t>(static_cast<unsigned __int128>(x) * x % p);
      const uint64_t t = SquareRootModPrime(square, p);
      EXPECT_EQ(static_cast<uint64_t>(static_cast<unsigned __int128>(t) * t % p), square) << p << " " << x;
    }
  }
}

TEST(SiqsSquareRoot, InverseMultipliesToOne) {
  std::mt19937_64 rng(8);
  for (uint64_t p : {3ull, 65537ull, 4294967291ull, 1000000007ull}) {
    for (int i = 0; i < 50; ++i) {
      const uint64_t a = 1 + rng() % (p - 1);
      EXPECT_EQ(MulMod64(a, InverseMod64(a, p), p), 1u) << p << " " << a;
    }
  }
}

// The word-sized helpers of the sieve's setup against 128-bit remainders: primes at the ends
// of their range, and fixed-seed random operands up to 2^64 - 1.
TEST(SiqsSquareRoot, WordReductionAndInverseMatchPlainRemainders) {
  std::mt19937_64 rng(9);
  for (uint32_t p : {3u, 5u, 61u, 65521u, 65537u, 1000003u, 4294967291u}) {
    const uint64_t reciprocal = ~uint64_t{0} / p;
    for (uint64_t x : {uint64_t{0}, uint64_t{p} - 1, uint64_t{p}, ~uint64_t{0}, ~uint64_t{0} - p}) {
      EXPECT_EQ(ReduceSmall(x, p, reciprocal), x % p) << p << " " << x;
    }
    for (int i = 0; i < 200; ++i) {
      const uint64_t x = rng();
      EXPECT_EQ(ReduceSmall(x, p, reciprocal), x % p) << p << " " << x;
      const uint32_t a = static_cast<uint32_t>(rng() % p), c = static_cast<uint32_t>(rng() % p);
      EXPECT_EQ(MulModSmall(a, c, p, reciprocal), uint64_t{a} * c % p) << p;
      const uint32_t u = 1 + static_cast<uint32_t>(rng() % (p - 1));
      const uint32_t inverse = InverseModSmall(u, p);
      EXPECT_LT(inverse, p);
      EXPECT_EQ(uint64_t{u} * inverse % p, 1u) << p << " " << u;
    }
  }
  EXPECT_EQ(InverseModSmall(6, 9), 0u);  // not invertible
}

// a^e mod p by plain 128-bit products.
uint64_t PlainPower(uint64_t a, uint64_t e, uint64_t p) {
  uint64_t r = 1 % p;
  for (a %= p; e != 0; e >>= 1) {
    if (e & 1) r = static_cast<uint64_t>(static_cast<unsigned __int128>(r) * a % p);
    a = static_cast<uint64_t>(static_cast<unsigned __int128>(a) * a % p);
  }
  return r;
}

// The symbol against the squares listed one by one for small primes, and against Euler's
// criterion for large ones; the word product's quick path for operands below 2^32 against the
// 128-bit remainder on both sides of that bound.
TEST(SiqsSquareRoot, LegendreSymbolAndWordProductMatchPlainArithmetic) {
  for (uint64_t p = 3; p < 400; p += 2) {
    if (!IsPrimeByTrial(p)) continue;
    std::set<uint64_t> squares;
    for (uint64_t x = 1; x < p; ++x) squares.insert(x * x % p);
    for (uint64_t a = 0; a < 2 * p; ++a) {
      const uint64_t expected = a % p == 0 ? 0 : squares.count(a % p) != 0 ? 1 : p - 1;
      ASSERT_EQ(Legendre(a, p), expected) << a << " " << p;
    }
  }
  std::mt19937_64 rng(10);
  for (uint64_t p :
       {65537ull, 4294967291ull, 1000000007ull, 2305843009213693951ull, 18446744073709551557ull}) {
    for (int i = 0; i < 200; ++i) {
      const uint64_t a = rng();
      ASSERT_EQ(Legendre(a, p), PlainPower(a, (p - 1) / 2, p)) << a << " " << p;
    }
  }
  for (int i = 0; i < 2000; ++i) {
    const int bits = 30 + i % 5;  // 30..34: the quick path and past it
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    const uint64_t m = (rng() & mask) | 1, a = rng() & mask, b = rng() & mask;
    ASSERT_EQ(MulMod64(a, b, m), static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b % m))
        << a << " " << b;
  }
}

// The multiplier's value against its definition, each symbol by Euler's criterion: the
// expected log of the small primes in a sieve value of kN, less half log k; k past the
// table of small k too.
TEST(SiqsMultiplier, ValueIsTheKnuthSchroeppelSumByEulersCriterion) {
  std::mt19937_64 rng(11);
  std::vector<uint32_t> primes;
  for (uint32_t p = 3; p < 1000; p += 2) {
    if (IsPrimeByTrial(p)) primes.push_back(p);
  }
  for (int i = 0; i < 6; ++i) {
    BigNumber big{};
    ASSERT_TRUE(DecimalToBig(std::to_string(rng() | 1) + std::to_string(rng()), big));
    const Wide n = WideFromBig(big);
    for (uint32_t k : {1u, 3u, 5u, 7u, 11u, 15u, 43u, 97u, 101u, 1155u}) {
      double expected = -0.5 * std::log(static_cast<double>(k));
      const uint64_t kn8 = k * (n.limb[0] & 7) & 7;
      expected += (kn8 == 1 ? 2.0 : kn8 == 5 ? 1.0 : 0.5) * std::log(2.0);
      for (uint32_t p : primes) {
        const uint64_t r = uint64_t{k} % p * ModSmall(n, p) % p;
        const double lp = std::log(static_cast<double>(p));
        if (r == 0) {
          expected += lp / p;
        } else if (PlainPower(r, (p - 1) / 2, p) == 1) {
          expected += 2 * lp / (p - 1);
        }
      }
      EXPECT_NEAR(KnuthSchroeppel(k, n), expected, 1e-9) << k;
    }
  }
}

BigNumber Big(const std::string& text) {
  BigNumber n{};
  EXPECT_TRUE(DecimalToBig(text, n));
  return n;
}

// A C40 = p q with p, q the primes after two fixed 20-digit numbers.
BigNumber FixtureC40() {
  BigNumber p = Big("73167176531330624919");
  BigNumber q = Big("96983520312774506326");
  NextPrime(p);
  NextPrime(q);
  BigNumber n{};
  MultiplyBig(p, q, n);
  return n;
}

// Montgomery products of random residues against the plain product and remainder.
TEST(SiqsWide, MontgomeryProductMatchesPlainRemainder) {
  const BigNumber n = Big("1000000000000000000000000000000000000000000000000000000000000000000000000007");
  const Wide nw = WideFromBig(n);
  EXPECT_EQ(BigToDecimal(BigFromWide(nw)), BigToDecimal(n));
  WideModulus m;
  SetupModulus(m, nw);
  std::mt19937_64 rng(9);
  for (int i = 0; i < 50; ++i) {
    Wide a, b;
    for (int l = 0; l < nw.size; ++l) a.limb[l] = rng(), b.limb[l] = rng();
    a.size = b.size = nw.size;
    Normalise(a);
    Normalise(b);
    a = ReduceWide(a, nw);
    b = ReduceWide(b, nw);
    const Wide got = FromForm(m, MontgomeryMultiply(m, ToForm(m, a), ToForm(m, b)));
    BigNumber product{}, q{}, r{};
    MultiplyBig(BigFromWide(a), BigFromWide(b), product);
    DivModBig(product, n, q, r);
    EXPECT_EQ(BigToDecimal(BigFromWide(got)), BigToDecimal(r));
  }
}

// The sieve's wide naturals against the literal word-by-word arithmetic: sums, differences,
// products up to 16 limbs, division by a word and reduction, on limbs that are often all ones
// (the longest carry chains) or zero.
literal::Wide Literal(const Wide& w) {
  literal::Wide l{};
  int words = 1;
  for (int i = 0; i < 4 * w.size; ++i) {
    l.word[i] = static_cast<uint16_t>(w.limb[i / 4] >> (16 * (i % 4)));
    if (l.word[i] != 0) words = i + 1;
  }
  l.length = static_cast<uint16_t>(2 * words);
  return l;
}

void ExpectSame(const Wide& got, const literal::Wide& want, const char* what) {
  EXPECT_EQ(literal::CompareWide(Literal(got), want), BigEqual) << what;
  EXPECT_TRUE(got.size == 0 || got.limb[got.size - 1] != 0) << what << ": not normalised";
}

Wide RandomWide(std::mt19937_64& rng, int size) {
  Wide w;
  for (int i = 0; i < size; ++i) {
    const uint64_t kind = rng() % 4;
    w.limb[i] = kind == 0 ? ~uint64_t{0} : kind == 1 ? 0 : rng();
  }
  w.size = size;
  Normalise(w);
  return w;
}

TEST(SiqsWide, ArithmeticMatchesTheLiteralWords) {
  std::mt19937_64 rng(10);
  for (int round = 0; round < 400; ++round) {
    const int sa = static_cast<int>(rng() % 9), sb = static_cast<int>(rng() % 9);
    const Wide a = RandomWide(rng, sa), b = RandomWide(rng, sb);
    const literal::Wide la = Literal(a), lb = Literal(b);
    ExpectSame(AddWide(a, b), literal::AddWide(la, lb), "sum");
    ExpectSame(CompareWide(a, b) >= 0 ? SubtractWide(a, b) : SubtractWide(b, a), literal::AbsDiffWide(la, lb),
               "difference");
    const uint16_t order = literal::CompareWide(la, lb);
    EXPECT_EQ(CompareWide(a, b), order == BigEqual ? 0 : order == BigLarger ? 1 : -1) << "order";
    const Wide product = MultiplyWide(a, b);
    const literal::Wide lp = literal::MultiplyWide(la, lb);
    ExpectSame(product, lp, "product");
    if (2 * sa + sb <= 16)
      ExpectSame(MultiplyWide(product, a), literal::MultiplyWide(lp, la), "long product");
    const uint64_t d = rng() % 2 ? rng() | 1 : 1 + rng() % 1000;
    Wide quotient = product;
    const uint64_t rest = DivideSmall(quotient, d);
    literal::Wide lq{}, lr{};
    literal::DivModWide(lp, Literal(WideFromU64(d)), lq, lr);
    ExpectSame(quotient, lq, "quotient");
    ExpectSame(WideFromU64(rest), lr, "remainder");
    if (!IsZero(b)) {
      literal::DivModWide(lp, lb, lq, lr);
      ExpectSame(ReduceWide(product, b), lr, "reduction");
    }
    const int top = lp.length / 2 - 1;
    EXPECT_EQ(BitLength(product), 16 * top + static_cast<int>(std::bit_width(lp.word[top]))) << "bits";
  }
}

// Random sparse rows, a few columns each.
std::vector<MatrixRow> RandomRows(int rows, uint32_t columns, int perRow, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<MatrixRow> out(rows);
  for (int i = 0; i < rows; ++i) {
    std::set<uint32_t> cols;
    // Skewed towards low columns, as factor-base primes are.
    for (int k = 0; k < perRow; ++k) {
      const uint32_t c = static_cast<uint32_t>((rng() % columns) * (rng() % columns) / columns);
      if (!cols.insert(c).second) cols.erase(c);
    }
    out[i].columns.assign(cols.begin(), cols.end());
    out[i].relations = {static_cast<uint32_t>(i)};
  }
  return out;
}

// The XOR of the original rows a dependency names (through the rows' relation lists).
std::vector<uint32_t> XorOfOriginals(const std::vector<MatrixRow>& original,
                                     const std::vector<MatrixRow>& reduced,
                                     const std::vector<uint32_t>& dependency) {
  std::vector<uint32_t> relations;
  for (uint32_t r : dependency) relations = SymmetricDifference(relations, reduced[r].relations);
  EXPECT_FALSE(relations.empty());
  std::vector<uint32_t> sum;
  for (uint32_t i : relations) sum = SymmetricDifference(sum, original[i].columns);
  return sum;
}

TEST(SiqsLinearAlgebra, EveryDependencySumsToZero) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    const auto rows = RandomRows(300, 260, 12, seed);
    bool stopped = true;
    const auto deps = FindDependencies(rows, 64, {}, stopped);
    EXPECT_FALSE(stopped);
    EXPECT_GE(deps.size(), 40u);  // at least rows - columns of them exist
    std::set<std::vector<uint32_t>> distinct(deps.begin(), deps.end());
    EXPECT_EQ(distinct.size(), deps.size());
    for (const auto& d : deps) EXPECT_TRUE(XorOfOriginals(rows, rows, d).empty());
  }
}

// Singletons removed and light columns merged: dependencies of the smaller matrix are still
// dependencies of the original rows.
// Matrices of many words of rows, where the elimination swaps lines and works word by word;
// the square one has copied rows, so that dependencies exist although rows = columns.
TEST(SiqsLinearAlgebra, DependenciesHoldAcrossManyWordsOfRows) {
  struct Case {
    int rows;
    uint32_t columns;
    int perRow;
    size_t atLeast;
  };
  for (const Case k : {Case{1300, 1200, 30, 64}, Case{700, 690, 8, 10}, Case{1000, 1000, 40, 12}}) {
    auto rows = RandomRows(k.rows, k.columns, k.perRow, static_cast<uint64_t>(k.rows));
    if (k.rows == static_cast<int>(k.columns)) {
      for (int i = 0; i < 12; ++i) rows[500 + 37 * i].columns = rows[i].columns;
    }
    bool stopped = true;
    const auto deps = FindDependencies(rows, 64, {}, stopped);
    EXPECT_FALSE(stopped);
    EXPECT_GE(deps.size(), k.atLeast) << k.rows;
    EXPECT_LE(deps.size(), 64u);
    std::set<std::vector<uint32_t>> distinct(deps.begin(), deps.end());
    EXPECT_EQ(distinct.size(), deps.size());
    for (const auto& d : deps) {
      EXPECT_FALSE(d.empty());
      EXPECT_TRUE(XorOfOriginals(rows, rows, d).empty()) << k.rows;
    }
  }
}

// Only the order of the columns counts: spread far apart (large primes are numbered past the
// base, and the filter leaves gaps), the same rows give the same dependencies.
TEST(SiqsLinearAlgebra, SpreadColumnsGiveTheSameDependencies) {
  for (const uint32_t spread : {1u, 7u, 1000u}) {
    const auto rows = RandomRows(300, 260, 12, 9);
    auto spreadRows = rows;
    for (auto& r : spreadRows) {
      for (uint32_t& c : r.columns) c = 5 + c * spread + (c > 100 ? 50000 : 0);
    }
    bool stopped = true;
    const auto deps = FindDependencies(spreadRows, 64, {}, stopped);
    EXPECT_FALSE(stopped);
    EXPECT_GE(deps.size(), 40u);
    EXPECT_EQ(deps, FindDependencies(rows, 64, {}, stopped)) << spread;
    for (const auto& d : deps) EXPECT_TRUE(XorOfOriginals(spreadRows, spreadRows, d).empty()) << spread;
  }
}

TEST(SiqsLinearAlgebra, ReducedMatrixDependenciesHoldForTheOriginalRows) {
  for (uint64_t seed : {4u, 5u}) {
    auto original = RandomRows(900, 600, 10, seed);
    // Light "large prime" columns shared by few rows.
    std::mt19937_64 rng(seed);
    for (auto& r : original) {
      r.columns.push_back(600 + static_cast<uint32_t>(rng() % 200));
      std::sort(r.columns.begin(), r.columns.end());
      r.columns.erase(std::unique(r.columns.begin(), r.columns.end()), r.columns.end());
    }
    auto reduced = original;
    ASSERT_TRUE(ReduceMatrix(reduced, 800, 6, 1000, {}));  // room for every row: no row is dropped for size
    EXPECT_LT(reduced.size(), original.size());
    bool stopped = true;
    const auto deps = FindDependencies(reduced, 1000, {}, stopped);
    // Removing singletons and merging keep the null space's dimension.
    EXPECT_EQ(deps.size(), FindDependencies(original, 1000, {}, stopped).size());
    EXPECT_GE(deps.size(), 10u);
    for (const auto& d : deps) EXPECT_TRUE(XorOfOriginals(original, reduced, d).empty());
  }
}

// Block Lanczos on matrices of thousands of rows, a few more rows than columns: at least
// 40 of the 64 dependencies asked for, distinct, each summing to zero over the rows it names;
// the same seed gives the same ones.
TEST(SiqsBlockLanczos, DependenciesSumToZero) {
  struct Case {
    int rows;
    uint32_t columns;
    int perRow;
  };
  for (const Case k : {Case{1300, 1200, 30}, Case{3000, 2930, 20}, Case{6000, 5900, 40}}) {
    SCOPED_TRACE(k.rows);
    const auto rows = RandomRows(k.rows, k.columns, k.perRow, static_cast<uint64_t>(k.rows) + 7);
    bool stopped = true;
    const auto deps = BlockLanczosDependencies(rows, 64, 99, {}, stopped);
    EXPECT_FALSE(stopped);
    EXPECT_GE(deps.size(), 40u);
    EXPECT_LE(deps.size(), 64u);
    std::set<std::vector<uint32_t>> distinct(deps.begin(), deps.end());
    EXPECT_EQ(distinct.size(), deps.size());
    for (const auto& d : deps) {
      EXPECT_FALSE(d.empty());
      EXPECT_TRUE(XorOfOriginals(rows, rows, d).empty());
    }
    EXPECT_EQ(BlockLanczosDependencies(rows, 64, 99, {}, stopped), deps);
  }
}

TEST(SiqsBlockLanczos, StopAsksAndEndsEarly) {
  const auto rows = RandomRows(3000, 2930, 20, 8);
  int asked = 0;
  bool stopped = false;
  const auto deps = BlockLanczosDependencies(
      rows, 64, 1, [&asked] { return ++asked >= 2; }, stopped);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(deps.empty());
  EXPECT_EQ(asked, 2);
}

TEST(SiqsLinearAlgebra, StopAsksAndEndsEarly) {
  const auto rows = RandomRows(300, 260, 12, 6);
  int asked = 0;
  bool stopped = false;
  const auto deps = FindDependencies(
      rows, 64, [&asked] { return ++asked >= 2; }, stopped);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(deps.empty());
  EXPECT_EQ(asked, 2);
}

// Every relation the sieve keeps multiplies back to (a x + b)^2 - kN, in plain cell arithmetic.
TEST(SiqsSieve, RelationsMultiplyBackToTheirValues) {
  const BigNumber c40 = FixtureC40();
  SieveContext c;
  c.n = WideFromBig(c40);
  c.multiplier = 1;
  c.kN = c.n;
  const SiqsParameters parameters = SiqsParametersFor(40);
  ASSERT_EQ(BuildFactorBase(c.kN, c.n, parameters.factorBaseSize, c.base), 0u);
  SetupSieve(c, parameters);
  ACoefficientSequence sequence(c.base, TargetLog2OfA(c), 11);
  c.sequence = &sequence;
  SieveWorker worker(c);
  std::vector<Relation> relations;
  for (uint32_t e = 0; e < 3; ++e) {
    ASSERT_TRUE(worker.StartA(e));
    while (worker.NextPolynomial(relations)) {
    }
  }
  ASSERT_GT(relations.size(), 10u);
  RelationValues values(c);
  for (const Relation& r : relations) {
    const Wide z = values.Value(r).magnitude;
    BigNumber square{};
    MultiplyBig(BigFromWide(z), BigFromWide(z), square);
    BigNumber value{};
    AbsDiffBig(square, c40, value);
    const bool negative = CompareBig(square, c40) == BigSmaller;
    BigNumber product = SmallBig(1);
    bool sign = false;
    for (uint32_t col : r.columns) {
      if (col == SignColumn) {
        sign = !sign;
        continue;
      }
      MultiplyBig(product, SmallBig(c.base.prime[col]), product);
    }
    for (uint64_t l : r.large) MultiplyBig(product, SmallBig(l), product);
    EXPECT_EQ(sign, negative);
    EXPECT_EQ(BigToDecimal(product), BigToDecimal(value)) << r.aIndex << " " << r.x;
  }
}

// The sieve against a plain one over the whole interval: every position whose byte (the base
// primes' logarithms added once per root they hit, from the starting byte) reaches 128 and whose
// value is made of base primes and at most one prime below the large-prime bound is a relation,
// and nothing else is. The cases reach one, two and three blocks and bases past the interval, so
// that each way a prime is sieved (stepped, fixed counts, per block, buckets) takes part.
// `bucketed` counts the relations found that have a prime from the buckets.
// A slack below the table's leaves few candidates per block.
struct SieveCase {
  int baseSize, blocks;
};
void ExpectThePlainSievesRelations(int vectors, uint32_t polynomials, size_t& bucketed, double slack = 0,
                                   const std::vector<SieveCase>& cases = {{1500, 1}, {6000, 2}, {6000, 3}}) {
  const BigNumber n40 = FixtureC40();
  for (const SieveCase k : cases) {
    SCOPED_TRACE(k.baseSize * 10 + k.blocks);
    SieveContext c;
    c.n = WideFromBig(n40);
    c.multiplier = 1;
    c.kN = c.n;
    SiqsParameters parameters = SiqsParametersFor(40);
    parameters.factorBaseSize = k.baseSize;
    parameters.blocks = k.blocks;
    parameters.doubleLarge = false;
    if (slack > 0) parameters.thresholdSlack = slack;
    ASSERT_EQ(BuildFactorBase(c.kN, c.n, k.baseSize, c.base), 0u);
    SetupSieve(c, parameters, vectors);
    ACoefficientSequence sequence(c.base, TargetLog2OfA(c), 21);
    c.sequence = &sequence;
    SieveWorker worker(c);
    ASSERT_TRUE(worker.StartA(0));
    const std::vector<uint32_t> aPrimes = sequence.Get(0);
    const PolynomialA pa = MakePolynomialA(c.base, aPrimes);
    const uint32_t interval = 2 * c.halfInterval;
    size_t total = 0;
    for (uint32_t g = 0; g < polynomials && g < PolynomialCount(pa); ++g) {
      std::vector<Relation> found;
      worker.NextPolynomial(found);
      const SignedWide b = BValue(pa, g);
      std::vector<uint8_t> bytes(interval, c.initialByte);
      for (uint32_t i = c.smallEnd; i < c.base.prime.size(); ++i) {
        if (std::find(aPrimes.begin(), aPrimes.end(), i) != aPrimes.end()) continue;
        const uint64_t p = c.base.prime[i];
        const uint64_t ai = InverseMod64(ModSmall(pa.a, static_cast<uint32_t>(p)), p);
        uint64_t bm = ModSmall(b.magnitude, static_cast<uint32_t>(p));
        if (b.negative && bm != 0) bm = p - bm;
        const uint64_t t = c.base.root[i];
        // a x + b = +-t mod p, at position x + M; a root of 0 counts twice.
        for (const uint64_t s : {t, (p - t) % p}) {
          const uint64_t x = MulMod64(ai, (s + p - bm) % p, p);
          for (uint64_t pos = (x + c.halfInterval) % p; pos < interval; pos += p) {
            bytes[pos] = static_cast<uint8_t>(bytes[pos] + c.logp[i]);
          }
        }
      }
      std::set<int32_t> expected;
      for (uint32_t pos = 0; pos < interval; ++pos) {
        if ((bytes[pos] & 0x80) == 0) continue;
        const int32_t x = static_cast<int32_t>(pos) - static_cast<int32_t>(c.halfInterval);
        const Wide z = ValueAt(pa, b, x).magnitude;
        const Wide z2 = MultiplyWide(z, z);
        const int cmp = CompareWide(z2, c.kN);
        if (cmp == 0) continue;
        Wide v = cmp < 0 ? SubtractWide(c.kN, z2) : SubtractWide(z2, c.kN);
        for (uint32_t i = 1; i < c.base.prime.size(); ++i) {
          const uint32_t p = c.base.prime[i];
          while (ModSmall(v, p) == 0) DivideSmall(v, p);
        }
        if (v.size <= 1 && v.limb[0] < c.largeBound) expected.insert(x);
      }
      std::set<int32_t> got;
      for (const Relation& r : found) {
        bucketed +=
            std::any_of(r.columns.begin(), r.columns.end(), [&](uint32_t i) { return i >= c.largeStart; });
        // Every base prime was divided out: a large prime lies above the base.
        for (const uint64_t l : r.large) EXPECT_TRUE(l == 1 || l > c.base.prime.back()) << l;
        EXPECT_EQ(r.aIndex, 0u);
        EXPECT_EQ(r.polynomial, g);
        got.insert(r.x);
      }
      EXPECT_EQ(got.size(), found.size()) << "a position twice";
      EXPECT_EQ(got, expected) << "polynomial " << g;
      total += expected.size();
    }
    EXPECT_GT(total, 3u);
  }
}

TEST(SiqsSieve, FindsExactlyThePlainSievesRelations) {
  size_t bucketed = 0;
  ExpectThePlainSievesRelations(-1, 3, bucketed);
}

// The same with the vector code held back: the portable loops, then AVX2 alone (each where the
// processor has it; a level it lacks runs the one below).
// More polynomials, so that relations with primes from the buckets turn up, at every level;
// with many candidates per block and with few.
TEST(SiqsSieve, FindsThePlainSievesRelationsWithBucketPrimes) {
  for (const double slack : {0.0, 0.6}) {
    for (const int vectors : {-1, 0, 1}) {
      SCOPED_TRACE(vectors * 10 + slack);
      size_t bucketed = 0;
      ExpectThePlainSievesRelations(vectors, 32, bucketed, slack);
      EXPECT_GT(bucketed, 2u);
    }
  }
}

TEST(SiqsSieve, EveryVectorLevelFindsThePlainSievesRelations) {
  for (const int vectors : {0, 1}) {
    SCOPED_TRACE(vectors);
    size_t bucketed = 0;
    ExpectThePlainSievesRelations(vectors, 3, bucketed);
  }
}

// A base of 100000 primes (the largest near 2^22): a new a's roots for primes whose residue
// products approach the double lanes' exact range.
TEST(SiqsSieve, FindsThePlainSievesRelationsWithALargeBase) {
  size_t bucketed = 0;
  ExpectThePlainSievesRelations(-1, 1, bucketed, 0, {{100000, 2}});
  EXPECT_GT(bucketed, 0u);
}

// Packed relations come back field for field: negative and extreme x, large primes of one
// and of many bytes, columns with repeats and wide gaps, none at all.
TEST(SiqsRelations, PackedRelationsComeBackAsTheyWent) {
  std::mt19937_64 rng(31);
  std::vector<Relation> in;
  for (int i = 0; i < 500; ++i) {
    Relation r;
    r.aIndex = static_cast<uint32_t>(rng() % (i % 7 == 0 ? 1u << 31 : 3000));
    r.polynomial = static_cast<uint32_t>(rng() % 4096);
    r.x = i % 11 == 0 ? (i % 2 ? INT32_MIN : INT32_MAX) : static_cast<int32_t>(rng() % 2000000) - 1000000;
    if (i % 3 != 0) r.large[1] = 3 + rng() % 4000000000u;
    if (i % 5 == 0) r.large[0] = r.large[1] == 1 ? 1 : 2 + rng() % r.large[1];
    const int count = i % 13 == 0 ? 0 : static_cast<int>(rng() % 40);
    for (int k = 0; k < count; ++k)
      r.columns.push_back(static_cast<uint32_t>(rng() % (k % 4 == 0 ? 4 : 200000)));
    std::sort(r.columns.begin(), r.columns.end());
    in.push_back(r);
  }
  PackedRelations packed;
  for (const Relation& r : in) packed.Append(r);
  ASSERT_EQ(packed.Size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const Relation r = packed.Get(i);
    EXPECT_EQ(r.aIndex, in[i].aIndex) << i;
    EXPECT_EQ(r.polynomial, in[i].polynomial) << i;
    EXPECT_EQ(r.x, in[i].x) << i;
    EXPECT_EQ(r.large[0], in[i].large[0]) << i;
    EXPECT_EQ(r.large[1], in[i].large[1]) << i;
    EXPECT_EQ(r.columns, in[i].columns) << i;
    uint64_t large[2] = {};
    packed.Large(i, large);
    EXPECT_EQ(large[0], in[i].large[0]) << i;
    EXPECT_EQ(large[1], in[i].large[1]) << i;
  }
}

// Lone large primes go, and with them partners left alone in turn; a square of a large prime
// and full relations stay.
TEST(SiqsRelations, WithoutLonePrimesDropsUntilEveryPrimeHasAPartner) {
  const std::vector<std::array<uint64_t, 2>> large = {
      {1, 101},   {1, 101},            // a pair: stays
      {103, 107}, {1, 107},            // 103 is alone; then 107 is
      {1, 109},                        // alone
      {113, 113},                      // a square
      {1, 1},                          // full
      {127, 131}, {1, 127}, {1, 131},  // a cycle: stays
  };
  bool stopped = true;
  EXPECT_EQ(WithoutLonePrimes(large, {}, stopped), (std::vector<uint32_t>{0, 1, 5, 6, 7, 8, 9}));
  EXPECT_FALSE(stopped);
}

TEST(SiqsPolynomial, EveryBSquaresToKnModA) {
  const BigNumber n = FixtureC40();
  FactorBase base;
  const Wide kN = MultiplySmall(WideFromBig(n), 3);
  ASSERT_EQ(BuildFactorBase(kN, WideFromBig(n), 600, base), 0u);
  ACoefficientSequence sequence(base, 40.0, 12);
  std::set<std::vector<uint32_t>> seen;
  for (uint32_t e = 0; e < 20; ++e) {
    const auto primes = sequence.Get(e);
    ASSERT_GE(primes.size(), 2u);
    EXPECT_TRUE(seen.insert(primes).second) << "a repeats at " << e;
    const PolynomialA pa = MakePolynomialA(base, primes);
    for (uint32_t g = 0; g < PolynomialCount(pa); ++g) {
      const SignedWide b = BValue(pa, g);
      for (uint32_t i : primes) {
        const uint64_t q = base.prime[i];
        const uint64_t bq = ModSmall(b.magnitude, static_cast<uint32_t>(q));
        EXPECT_EQ(MulMod64(bq, bq, q), ModSmall(kN, static_cast<uint32_t>(q))) << e << " " << g;
      }
    }
  }
  // The same entries again from a fresh sequence with the same seed.
  ACoefficientSequence again(base, 40.0, 12);
  EXPECT_EQ(again.Get(7), sequence.Get(7));
}

}  // namespace
