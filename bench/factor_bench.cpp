// Speed of the factoring: the probable-prime test, the factor search, and Factorise with
// DivisorSum over random 64-bit numbers (median and mean of the single numbers as counters).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <vector>

#include "bignum/decimal.h"
#include "console/prompts.h"
#include "factor/factor_search.h"
#include "factor/factorise.h"
#include "factor/strong_lucas.h"

namespace {

BigNumber Dec(const char* text) {
  BigNumber n{};
  DecimalToBig(text, n);
  return n;
}

void PrimeTest(benchmark::State& state, const char* text) {
  const BigNumber n = Dec(text);
  for (auto _ : state) benchmark::DoNotOptimize(IsProbablePrime(n));
}
BENCHMARK_CAPTURE(PrimeTest, prime_64_bit, "18446744073709551557")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PrimeTest, prime_100_bit, "1267650600228229401496703205361")  // 2^100 - 15
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PrimeTest, prime_128_bit, "340282366920938463463374607431768211297")  // 2^128 - 159
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PrimeTest, prime_256_bit,  // 2^256 - 189
                  "115792089237316195423570985008687907853269984665640564039457584007913129639747")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PrimeTest, prime_512_bit,  // 2^512 - 569
                  "134078079299425970995740249982058461274793658205923933777235614437217640300735469768018742"
                  "98166903427690031858186486050853753882811946569946433649006083527")
    ->Unit(benchmark::kMicrosecond);

// The strong Lucas test alone: what the test adds to the bases from 2^64 up.
void StrongLucas(benchmark::State& state, const char* text) {
  const BigNumber n = Dec(text);
  for (auto _ : state) benchmark::DoNotOptimize(IsStrongLucasProbablePrime(n));
}
BENCHMARK_CAPTURE(StrongLucas, prime_256_bit,
                  "115792089237316195423570985008687907853269984665640564039457584007913129639747")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StrongLucas, prime_512_bit,
                  "134078079299425970995740249982058461274793658205923933777235614437217640300735469768018742"
                  "98166903427690031858186486050853753882811946569946433649006083527")
    ->Unit(benchmark::kMicrosecond);

void FactoriseNumber(benchmark::State& state, const char* text) {
  const BigNumber n = Dec(text);
  Factorisation f;
  for (auto _ : state) benchmark::DoNotOptimize(Factorise(n, f.factors, f.exponents));
}
BENCHMARK_CAPTURE(FactoriseNumber, three_primes_above_table, "502638933763")  // 7927*7933*7993
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FactoriseNumber, semiprime_two_32_bit, "18446743979220271189")  // (2^32-5)(2^32-17)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FactoriseNumber, semiprime_25_and_80_bit,  // (2^25+35) * (2^80+13)
                  "40564861519707027359916053496263")
    ->Unit(benchmark::kMicrosecond);

// Searches that fail: every shift up to the bound runs all its stages.
BENCHMARK_CAPTURE(FactoriseNumber, unsplit_two_40_bit_primes,  // (2^40 + 15) * (2^40 + 27)
                  "1208925819660808663073173")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FactoriseNumber, unsplit_three_45_bit_primes,  // on three limbs
                  "43556142966205701553644768651467221939657")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FactoriseNumber, unsplit_78_bit_cofactor,  // 4 * 5 * 7 * 37 * a 78-bit cofactor
                  "1079698965278713079688711820")
    ->Unit(benchmark::kMillisecond);

// 1060937 times a prime: the search on two, four and eight limbs
BENCHMARK_CAPTURE(FactoriseNumber, prime_20_bit_times_100_bit, "672448712427168508268901743315479307")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FactoriseNumber, prime_20_bit_times_250_bit,
                  "959750873274769784563258829079393147610349200946958617893203209412011371086920809")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FactoriseNumber, prime_20_bit_times_480_bit,
                  "165598927086329892499264881009253624046100023384227324893953070363703150823411283885678859"
                  "8032935990703196652411575889137413944486628538821839091161097")
    ->Unit(benchmark::kMicrosecond);

// Factorise + DivisorSum of 10^5 random 64-bit numbers (fixed seed), each timed on its own.
void RandomSixtyFourBit(benchmark::State& state) {
  std::mt19937_64 random(2024);
  std::vector<BigNumber> numbers(100000);
  for (BigNumber& n : numbers) {
    const uint64_t v = random() | 1ull << 63;
    n = SmallBig(v);
  }
  std::vector<double> micros(numbers.size());
  long failed = 0;
  Factorisation f;
  for (auto _ : state) {
    for (size_t i = 0; i < numbers.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      BigNumber sigma;
      BigNumber next;
      if (Factorise(numbers[i], f.factors, f.exponents) == FactorComplete) {
        DivisorSum(numbers[i], sigma, next, f.factors, f.exponents);
      } else {
        ++failed;
      }
      benchmark::DoNotOptimize(next);
      micros[i] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
  }
  double sum = 0;
  for (double m : micros) sum += m;
  std::vector<double> sorted = micros;
  std::sort(sorted.begin(), sorted.end());
  state.counters["median_us"] = sorted[sorted.size() / 2];
  state.counters["mean_us"] = sum / static_cast<double>(sorted.size());
  state.counters["p99_us"] = sorted[sorted.size() * 99 / 100];
  state.counters["max_us"] = sorted.back();
  state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(RandomSixtyFourBit)->Iterations(1)->Unit(benchmark::kMillisecond);

// Rho alone on numbers it cannot split (every shift to the bound, some 330000 steps each):
// without a poll, and with the a command's keyboard poll asked at every step (no console here,
// so a look finds no key). The difference is the poll's cost per step.
void RhoSteps(benchmark::State& state, const char* text, bool withPoll) {
  const BigNumber n = Dec(text);
  KeyboardPoll keyboard;
  FactorControl control;
  if (withPoll) control.poll = [&keyboard] { return keyboard(); };
  for (auto _ : state) {
    uint16_t shift = control.settings.initialShift;
    BigNumber factor;
    benchmark::DoNotOptimize(FindFactor(n, shift, factor, control));
  }
}
BENCHMARK_CAPTURE(RhoSteps, two_limbs_no_poll, "1208925819660808663073173", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RhoSteps, two_limbs_keyboard_poll, "1208925819660808663073173", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RhoSteps, three_limbs_no_poll, "43556142966205701553644768651467221939657", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RhoSteps, three_limbs_keyboard_poll, "43556142966205701553644768651467221939657", true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
