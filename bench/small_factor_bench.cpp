// Speed of the full factoring of composite cofactors of 15 to 45 digits, as the record run meets
// them past trial division: per size, "random" numbers of that many digits (fixed seed) with no
// prime factor below 7920 that are composite, and "semiprime" products of two primes of half the
// digits each. Each benchmark factors its whole set once per iteration through FactorPastRho;
// the counter us_per_number is the mean. --small-digits=20,30 picks the sizes, --small-count=N
// the random numbers per size (default 200), --small-semiprimes=N the semiprimes per size
// (default 10), --small-print lists the numbers as "SET n" lines
// (bench/small_vs_pari.sh times PARI/GP on them). --small-row=D:RHO:B1xC,B1/B2xC,..:SIEVE (B2 =
// 50 B1 unless given) puts a plan for cofactors of D digits in place of the program's row there, to tune it
// (several may be given). --small-file=PATH factors the numbers of a file instead (the first
// word of each line; cofactors gathered from a record run, say), one set per five digits.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bignum/decimal.h"
#include "factor/factorise.h"
#include "factor/past_rho.h"
#include "factor/small_split.h"

namespace {

BigNumber RandomDigits(int digits, std::mt19937_64& rng) {
  std::string text(1, static_cast<char>('1' + rng() % 9));
  while (static_cast<int>(text.size()) < digits) text += static_cast<char>('0' + rng() % 10);
  BigNumber n{};
  DecimalToBig(text, n);
  return n;
}

bool HasPrimeBelow7920(const BigNumber& n) {
  for (uint32_t p = 2; p < 7920; ++p) {
    bool prime = true;
    for (uint32_t d = 2; d * d <= p && prime; ++d) prime = p % d != 0;
    if (!prime) continue;
    BigNumber q{};
    BigNumber r{};
    DivModBig(n, SmallBig(p), q, r);
    if (r.length == 2 && r.word[0] == 0) return true;
  }
  return false;
}

std::vector<BigNumber> RandomSet(int digits, int count) {
  std::mt19937_64 rng(0xC0FFEEull * 1000 + static_cast<uint64_t>(digits));
  std::vector<BigNumber> out;
  while (static_cast<int>(out.size()) < count) {
    const BigNumber n = RandomDigits(digits, rng);
    if ((n.word[0] & 1) == 0 || HasPrimeBelow7920(n) || IsProbablePrime(n)) continue;
    out.push_back(n);
  }
  return out;
}

std::vector<BigNumber> SemiprimeSet(int digits, int count) {
  std::mt19937_64 rng(0xBA1A ^ (static_cast<uint64_t>(digits) << 20));
  std::vector<BigNumber> out;
  for (int i = 0; i < count; ++i) {
    BigNumber p = RandomDigits(digits / 2, rng);
    BigNumber q = RandomDigits(digits - digits / 2, rng);
    NextPrime(p);
    NextPrime(q);
    BigNumber n{};
    MultiplyBig(p, q, n);
    out.push_back(n);
  }
  return out;
}

// True when the primes multiply back to n with the exponents that divide it.
bool MultipliesBack(const BigNumber& n, const std::vector<BigNumber>& primes) {
  BigNumber rest = n;
  for (const BigNumber& p : primes) {
    if (!IsProbablePrime(p)) return false;
    for (;;) {
      BigNumber q{};
      BigNumber r{};
      DivModBig(rest, p, q, r);
      if (r.length != 2 || r.word[0] != 0) break;
      rest = q;
    }
  }
  return rest.length == 2 && rest.word[0] == 1;
}

std::vector<SmallPlan> plans;

// "D:RHO:B1xC,B1xC:SIEVE" as a plan row.
SmallPlan ParseRow(const char* text) {
  SmallPlan row{};
  char* p = const_cast<char*>(text);
  row.digits = static_cast<int>(std::strtol(p, &p, 10));
  if (*p == ':') ++p;
  row.rhoSteps = static_cast<uint32_t>(std::strtoul(p, &p, 10));
  if (*p == ':') ++p;
  for (int i = 0; i < SmallPlanLevels && *p != ':' && *p != 0; ++i) {
    const uint32_t b1 = static_cast<uint32_t>(std::strtoul(p, &p, 10));
    uint32_t b2 = 50 * b1;
    if (*p == '/') b2 = static_cast<uint32_t>(std::strtoul(p + 1, &p, 10));
    if (*p == 'x') ++p;
    const uint32_t curves = static_cast<uint32_t>(std::strtoul(p, &p, 10));
    row.ecm[i] = SmallEcmLevel{b1, b2, curves};
    if (*p == ',') ++p;
  }
  if (*p == ':') ++p;
  row.sieve = std::atoi(p) != 0;
  return row;
}

void FactorSet(benchmark::State& state, std::vector<BigNumber> set) {
  FactorControl control;
  control.threads = 1;
  control.smallPlans = &plans;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const BigNumber& n : set) {
      std::vector<BigNumber> primes;
      if (FactorPastRho(n, control, primes) != FactorComplete || !MultipliesBack(n, primes)) {
        state.SkipWithError(("not factored: " + BigToDecimal(n)).c_str());
        return;
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_number"] =
      1e6 * seconds / (static_cast<double>(state.iterations()) * static_cast<double>(set.size()));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {15, 20, 25, 30, 35, 40, 45};
  int count = 200;
  int semiprimes = 10;
  bool print = false;
  std::string file;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--small-digits=", 15) == 0) {
      sizes.clear();
      for (char* s = argv[i] + 15; *s;) {
        sizes.push_back(static_cast<int>(std::strtol(s, &s, 10)));
        if (*s == ',') ++s;
      }
    } else if (std::strncmp(argv[i], "--small-count=", 14) == 0) {
      count = std::atoi(argv[i] + 14);
    } else if (std::strncmp(argv[i], "--small-semiprimes=", 19) == 0) {
      semiprimes = std::atoi(argv[i] + 19);
    } else if (std::strncmp(argv[i], "--small-row=", 12) == 0) {
      if (plans.empty()) plans = SmallPlanTable();
      const SmallPlan row = ParseRow(argv[i] + 12);
      std::vector<SmallPlan> next;
      bool placed = false;
      for (const SmallPlan& r : plans) {
        if (!placed && r.digits >= row.digits) {
          next.push_back(row);
          placed = true;
        }
        if (r.digits != row.digits) next.push_back(r);
      }
      if (!placed) next.push_back(row);
      plans = next;
    } else if (std::strncmp(argv[i], "--small-file=", 13) == 0) {
      file = argv[i] + 13;
    } else if (std::strcmp(argv[i], "--small-print") == 0) {
      print = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!file.empty()) {
    std::map<int, std::vector<BigNumber>> sets;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      const std::string word = line.substr(0, line.find(' '));
      BigNumber n{};
      if (word.empty() || !DecimalToBig(word, n)) continue;
      sets[static_cast<int>(word.size()) / 5 * 5].push_back(n);
    }
    for (const auto& [digits, set] : sets) {
      const std::string name = "Small/file/C" + std::to_string(digits);
      benchmark::RegisterBenchmark(name.c_str(), FactorSet, set)->Unit(benchmark::kMillisecond);
    }
    sizes.clear();
  }
  for (int d : sizes) {
    const std::vector<BigNumber> random = RandomSet(d, count);
    const std::vector<BigNumber> balanced = SemiprimeSet(d, semiprimes);
    const std::string r = "Small/C" + std::to_string(d) + "/random";
    const std::string s = "Small/C" + std::to_string(d) + "/semiprime";
    if (print) {
      for (const BigNumber& n : random) std::printf("%s %s\n", r.c_str(), BigToDecimal(n).c_str());
      for (const BigNumber& n : balanced) std::printf("%s %s\n", s.c_str(), BigToDecimal(n).c_str());
      continue;
    }
    benchmark::RegisterBenchmark(r.c_str(), FactorSet, random)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(s.c_str(), FactorSet, balanced)->Unit(benchmark::kMillisecond);
  }
  if (print) return 0;
  int argCount = static_cast<int>(rest.size());
  benchmark::Initialize(&argCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
