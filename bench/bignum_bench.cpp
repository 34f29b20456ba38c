// Speed of the arithmetic kernels: Montgomery products (chained, so each waits for the last,
// as in the factor search), PowModBig, division and decimal conversion.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <type_traits>

#include "bignum/big_number.h"
#include "bignum/decimal.h"
#include "bignum/field.h"
#include "bignum/modular.h"
#include "bignum/montgomery.h"

namespace {

// A seeded random value of `bits` bits (top bit set).
BigNumber RandomBits(std::mt19937_64& rng, int bits, bool odd) {
  BigNumber n = {};
  // Rounds up to whole 16-bit words; bits must be at least 1. For 510 bits this gives 32 words and
  // a length of 64.
  int words = (bits + 15) / 16;
  n.length = static_cast<uint16_t>(2 * words);
  for (int i = 0; i < words; ++i) n.word[i] = static_cast<uint16_t>(rng());
  // Bits used in the top word, from 1 to 16: 510 - 16 * 31 = 14, so the mask below is 0x3FFF and
  // the forced top bit 0x2000.
  int topBits = bits - 16 * (words - 1);
  n.word[words - 1] &= static_cast<uint16_t>((1u << topBits) - 1);
  n.word[words - 1] |= static_cast<uint16_t>(1u << (topBits - 1));
  if (odd) n.word[0] |= 1;
  return n;
}

BigNumber Below(std::mt19937_64& rng, const BigNumber& m, int bits) {
  BigNumber v = RandomBits(rng, bits, false), q;
  // v is both dividend and remainder, so this relies on DivModBig allowing that overlap. With m
  // also of exactly `bits` bits the quotient is 0 or 1, and v ends in 0..m-1.
  DivModBig(v, m, q, v);
  return v;
}

void BM_ModMultiply(benchmark::State& state) {
  int bits = static_cast<int>(state.range(0));
  // A fixed seed gives the same modulus and operands on every run, so timings can be compared.
  std::mt19937_64 rng(1);
  // Odd, because Montgomery reduction needs a modulus prime to the word base.
  BigNumber m = RandomBits(rng, bits, true);
  ModContext context;
  ModSetup(context, m);
  ModResidue x, y;
  // Conversion into the working form happens once, outside the timed loop.
  ModToForm(context, Below(rng, m, bits), x);
  ModToForm(context, Below(rng, m, bits), y);
  for (auto _ : state) {
    // The product goes back into x while y stays fixed, which makes the chain.
    ModMultiply(context, x, y, x);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_ModMultiply)->Arg(64)->Arg(128)->Arg(256)->Arg(384)->Arg(512);

void BM_ModSquare(benchmark::State& state) {
  int bits = static_cast<int>(state.range(0));
  std::mt19937_64 rng(2);
  BigNumber m = RandomBits(rng, bits, true);
  ModContext context;
  ModSetup(context, m);
  ModResidue x;
  ModToForm(context, Below(rng, m, bits), x);
  for (auto _ : state) {
    // Squares in place, so each squaring needs the result of the one before.
    ModSquare(context, x, x);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_ModSquare)->Arg(64)->Arg(256)->Arg(320)->Arg(512);

// One step of the factor search, y := y^2 + c and q := q (y - x), on the fields of N limbs for a
// modulus with four spare bits: the exact residues and the loose ones.
template <int N, bool Loose>
void BM_RhoStep(benchmark::State& state) {
  // Seeded by N alone, so the exact and the loose field of one width work on the same modulus.
  std::mt19937_64 rng(N);
  montgomery::Residue<N> n;
  for (int i = 0; i < N; ++i) n.limb[i] = rng();
  n.limb[0] |= 1;
  // Clears the upper eight bits of the top limb, leaving the loose residues room above the
  // modulus.
  n.limb[N - 1] >>= 8;
  const montgomery::Modulus<N> m = montgomery::MakeModulus(n);
  using Field = std::conditional_t<Loose, montgomery::LooseField<N>, montgomery::ExactField<N>>;
  const Field f(m);
  montgomery::Residue<N> c{}, y{};
  c.limb[0] = 1;
  y.limb[0] = 3;
  c = montgomery::ToForm(m, c);
  y = montgomery::ToForm(m, y);
  // x keeps the starting value 3 for the whole run. In plain numbers y goes 3, 10, 101, so the
  // first differences multiplied into q are 7 and 98.
  const montgomery::Residue<N> x = y;
  montgomery::Residue<N> q = m.one;
  for (auto _ : state) {
    y = f.Add(f.Square(y), c);
    q = f.Multiply(q, f.Subtract(y, x));
    // Keeping q is enough: it depends on every y, so no step can be dropped.
    benchmark::DoNotOptimize(q);
  }
}
// Exact and loose are registered in pairs for each width, so their results stand side by side in
// the report.
BENCHMARK(BM_RhoStep<2, false>);
BENCHMARK(BM_RhoStep<2, true>);
BENCHMARK(BM_RhoStep<3, false>);
BENCHMARK(BM_RhoStep<3, true>);
BENCHMARK(BM_RhoStep<4, false>);
BENCHMARK(BM_RhoStep<4, true>);
BENCHMARK(BM_RhoStep<5, false>);
BENCHMARK(BM_RhoStep<5, true>);
BENCHMARK(BM_RhoStep<6, false>);
BENCHMARK(BM_RhoStep<6, true>);
BENCHMARK(BM_RhoStep<7, false>);
BENCHMARK(BM_RhoStep<7, true>);
BENCHMARK(BM_RhoStep<8, false>);
BENCHMARK(BM_RhoStep<8, true>);

// A full-size exponent: the cost of one base of the probable-prime test.
void BM_PowModBigOdd(benchmark::State& state) {
  int bits = static_cast<int>(state.range(0));
  std::mt19937_64 rng(3);
  BigNumber m = RandomBits(rng, bits, true);
  BigNumber e;
  // The exponent is m - 1, as in a Fermat-type test. m is odd, so this only clears its lowest bit
  // and the exponent keeps its full length.
  DecrementBig(m, e);
  BigNumber base = SmallBig(3), r;
  for (auto _ : state) {
    // The result is not fed back, so each iteration repeats the same power.
    PowModBig(base, e, m, r);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PowModBigOdd)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

void BM_PowModBigEven(benchmark::State& state) {
  int bits = static_cast<int>(state.range(0));
  std::mt19937_64 rng(4);
  BigNumber m = RandomBits(rng, bits, false);
  // Makes the modulus even, a case Montgomery reduction cannot take directly. The top bit survives
  // because the widths used here span several words.
  m.word[0] &= 0xFFFE;
  BigNumber e = RandomBits(rng, bits, false);
  BigNumber base = SmallBig(3), r;
  for (auto _ : state) {
    PowModBig(base, e, m, r);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PowModBigEven)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

void BM_DivModBig(benchmark::State& state) {
  std::mt19937_64 rng(5);
  BigNumber a = RandomBits(rng, 512, false);
  // The divisor's width sets the quotient's: against 512 bits, a 16-bit divisor leaves 496 or 497
  // bits and a 448-bit one 64 or 65.
  BigNumber b = RandomBits(rng, static_cast<int>(state.range(0)), false);
  BigNumber q, r;
  for (auto _ : state) {
    DivModBig(a, b, q, r);
    benchmark::DoNotOptimize(q);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DivModBig)->Arg(16)->Arg(64)->Arg(256)->Arg(448);

// Many different pairs: with one pair repeated, the branch predictor learns its steps.
void BM_GcdBig(benchmark::State& state) {
  int bits = static_cast<int>(state.range(0));
  std::mt19937_64 rng(6);
  constexpr int Pairs = 256;
  BigNumber a[Pairs], b[Pairs], g;
  for (int i = 0; i < Pairs; ++i) {
    a[i] = RandomBits(rng, bits, false);
    // b is odd, so a pair never shares a factor of two, while a may be even.
    b[i] = RandomBits(rng, bits, true);
  }
  int i = 0;
  for (auto _ : state) {
    GcdBig(a[i], b[i], g);
    benchmark::DoNotOptimize(g);
    // Wraps from 255 to 0, so the pairs are reused in the same order however many iterations run.
    i = (i + 1) % Pairs;
  }
}
BENCHMARK(BM_GcdBig)->Arg(64)->Arg(128)->Arg(192)->Arg(256)->Arg(512);

void BM_BigToDecimal(benchmark::State& state) {
  std::mt19937_64 rng(7);
  // A 512-bit value has 154 or 155 decimal digits.
  BigNumber n = RandomBits(rng, 512, false);
  for (auto _ : state) benchmark::DoNotOptimize(BigToDecimal(n));
}
BENCHMARK(BM_BigToDecimal);

void BM_DecimalToBig(benchmark::State& state) {
  std::mt19937_64 rng(8);
  // Any number of exactly 510 bits has 154 digits. The text is made once, so only the parsing is
  // timed.
  std::string text = BigToDecimal(RandomBits(rng, 510, false));
  BigNumber n;
  for (auto _ : state) {
    // Both the return value and n are kept, so neither the parse nor its stored result can be
    // optimised away.
    benchmark::DoNotOptimize(DecimalToBig(text, n));
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_DecimalToBig);

}  // namespace

// Supplies main, which runs the benchmarks that the BENCHMARK lines registered during static
// initialisation.
BENCHMARK_MAIN();
