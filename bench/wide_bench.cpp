// Numbers past 2^512 (the limit raised to 4096 bits) on one thread: modular powers of 1024, 2048
// and 4096 bits with a full-size exponent (bench/powmod_vs_gmp.sh sets them beside GMP's
// mpz_powm), one strong probable-prime base, and one ECM curve of the schedule's first level
// (B1 = 2000, B2 = 200000) on numbers of 157 to 969 digits (Mersenne primes, which no curve
// splits: every curve runs to the end, as on a composite without a factor in its reach): the
// time per curve that the README's bound on "Unable to factor." is worked out from.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bignum/big_number.h"
#include "bignum/limbs.h"
#include "factor/ecm/ecm.h"
#include "factor/factor_control.h"
#include "factor/probable_prime.h"

namespace {

// A random odd cell of exactly `bits` bits (fixed seed per size).
BigNumber RandomOdd(int bits, uint64_t seed) {
  std::mt19937_64 rng(seed);
  uint64_t limb[limbs::MaxCellLimbs] = {};
  const int count = (bits + 63) / 64;
  for (int i = 0; i < count; ++i) limb[i] = rng();
  if (bits % 64 != 0) limb[count - 1] &= (uint64_t{1} << (bits % 64)) - 1;
  limb[count - 1] |= uint64_t{1} << ((bits - 1) % 64);
  limb[0] |= 1;
  BigNumber n;
  limbs::Store(limb, count, n);
  return n;
}

void PowModWide(benchmark::State& state) {
  SetBigNumberBits(4096);
  const int bits = static_cast<int>(state.range(0));
  const BigNumber m = RandomOdd(bits, 1);
  const BigNumber e = RandomOdd(bits, 2);
  BigNumber x = RandomOdd(bits - 1, 3);
  for (auto _ : state) {
    BigNumber r;
    PowModBig(x, e, m, r);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(PowModWide)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// One base of the probable-prime test (the seed count 1 runs base 2 and the Lucas test).
void ProbablePrimeWide(benchmark::State& state) {
  SetBigNumberBits(4096);
  BigNumber n = SmallBig(1);
  ShiftLeftBig(n, static_cast<uint16_t>(state.range(0)));
  DecrementBig(n, n);  // a Mersenne prime: every base runs to the end
  for (auto _ : state) benchmark::DoNotOptimize(IsProbablePrime(n, 1));
}
BENCHMARK(ProbablePrimeWide)->Arg(607)->Arg(1279)->Arg(2203)->Arg(3217)->Unit(benchmark::kMillisecond);

BigNumber Mersenne(int p) {
  BigNumber n = SmallBig(1);
  ShiftLeftBig(n, static_cast<uint16_t>(p));
  DecrementBig(n, n);
  return n;
}

void EcmCurveWide(benchmark::State& state) {
  SetBigNumberBits(4096);
  const BigNumber n = Mersenne(static_cast<int>(state.range(0)));
  const EcmLevel level{static_cast<uint64_t>(state.range(1)), 100 * static_cast<uint64_t>(state.range(1)), 1,
                       15};
  BigNumber f{};
  uint64_t curve = 1000;
  for (auto _ : state) benchmark::DoNotOptimize(EcmFindFactor(n, level, FactorControl{}, f, curve++));
}
// 2^p - 1 of 157, 183, 386, 664 and 969 digits; B1 2000 and 11000 (B2 = 100 B1).
BENCHMARK(EcmCurveWide)
    ->ArgsProduct({{521, 607, 1279, 2203, 3217}, {2000, 11000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
