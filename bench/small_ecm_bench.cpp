// The small curves (factor/small_ecm.h) by bound and limb count: for semiprimes p q with p of
// F digits (seeded), the time of one curve and the mean count of curves until the first that
// finds p, which together give the expected time to find a factor of F digits at that bound.
// --ecm-b1=85,125,.. picks the bounds (B2 = 50 B1 unless --ecm-ratio=R), --ecm-factor=8,10,..
// the factor sizes, --ecm-limbs=1,2,3 the limb counts, --ecm-samples=N the semiprimes a case.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bignum/decimal.h"
#include "factor/factorise.h"
#include "factor/small_ecm.h"

namespace {

BigNumber RandomPrime(int digits, std::mt19937_64& rng) {
  std::string text(1, static_cast<char>('1' + rng() % 9));
  while (static_cast<int>(text.size()) < digits) text += static_cast<char>('0' + rng() % 10);
  BigNumber p{};
  DecimalToBig(text, p);
  NextPrime(p);
  return p;
}

// A prime that makes p q of about `bits` bits.
BigNumber CofactorPrime(const BigNumber& p, int bits, std::mt19937_64& rng) {
  BigNumber target = SmallBig(1);
  ShiftLeftBig(target, bits - 1);
  BigNumber q{}, r{};
  DivModBig(target, p, q, r);
  AddSmallBig(q, rng() % 1000000);
  NextPrime(q);
  return q;
}

int ratio = 50;
int samples = 40;

void Curves(benchmark::State& state, uint32_t b1, int factorDigits, int limbs) {
  std::mt19937_64 rng(1234567 + 100 * factorDigits + limbs);
  std::vector<BigNumber> numbers;
  std::vector<BigNumber> small;
  for (int i = 0; i < samples; ++i) {
    const BigNumber p = RandomPrime(factorDigits, rng);
    const BigNumber q = CofactorPrime(p, 64 * limbs - 4, rng);
    BigNumber n{};
    MultiplyBig(p, q, n);
    numbers.push_back(n);
    small.push_back(p);
  }
  const SmallEcmLevel one{b1, b1 * static_cast<uint32_t>(ratio), 1};
  double seconds = 0;
  uint64_t curves = 0;
  uint64_t found = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < numbers.size(); ++i) {
      for (uint64_t c = 0; c < 2000; ++c) {
        BigNumber f{};
        ++curves;
        if (SmallEcmFindFactor(numbers[i], one, c, {}, f) == FactorComplete) {
          ++found;
          break;
        }
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_curve"] = 1e6 * seconds / static_cast<double>(curves);
  state.counters["curves_to_find"] = static_cast<double>(curves) / static_cast<double>(found);
  state.counters["us_to_find"] = 1e6 * seconds / static_cast<double>(found);
}

std::vector<int> List(const char* s) {
  std::vector<int> out;
  for (char* p = const_cast<char*>(s); *p;) {
    out.push_back(static_cast<int>(std::strtol(p, &p, 10)));
    if (*p == ',') ++p;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> bounds = {85, 125, 175, 250, 350, 500, 700, 1000};
  std::vector<int> factors = {8, 10, 12};
  std::vector<int> limbCounts = {1, 2};
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--ecm-b1=", 9) == 0) {
      bounds = List(argv[i] + 9);
    } else if (std::strncmp(argv[i], "--ecm-factor=", 13) == 0) {
      factors = List(argv[i] + 13);
    } else if (std::strncmp(argv[i], "--ecm-limbs=", 12) == 0) {
      limbCounts = List(argv[i] + 12);
    } else if (std::strncmp(argv[i], "--ecm-ratio=", 12) == 0) {
      ratio = std::atoi(argv[i] + 12);
    } else if (std::strncmp(argv[i], "--ecm-samples=", 14) == 0) {
      samples = std::atoi(argv[i] + 14);
    } else {
      rest.push_back(argv[i]);
    }
  }
  for (int limbs : limbCounts) {
    for (int f : factors) {
      if (2 * f > 19 * limbs) continue;
      for (int b1 : bounds) {
        const std::string name = "SmallEcm/limbs:" + std::to_string(limbs) + "/p" + std::to_string(f) +
                                 "/B1:" + std::to_string(b1);
        benchmark::RegisterBenchmark(name.c_str(), Curves, static_cast<uint32_t>(b1), f, limbs)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
      }
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
