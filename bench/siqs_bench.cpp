// Speed of the quadratic sieve on fixed balanced semiprimes: five of each size from seeded
// primes. C40 .. C60 by default; --siqs-digits=70,80 for larger sizes, --siqs-threads=N for
// threads, --siqs-print to list the numbers (bench/siqs_vs_pari.sh times PARI/GP on them).
// Tuning: --siqs-fb=, --siqs-blocks=, --siqs-lp=, --siqs-slack=, --siqs-dlp=0|1 replace the
// table's entries; each run's figures are counters (relations, a values, matrix rows, times).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/semiprimes.h"
#include "bignum/decimal.h"
#include "factor/factorise.h"
#include "factor/siqs/siqs.h"
#include "factor/siqs/siqs_run.h"

namespace {

// Set by main while it reads the arguments, before a benchmark is registered, and then read by
// Split and by the benchmark names.
unsigned threads = 1;
// Replacements of the table's entries; negative: the table's.
int baseSize = -1, blocks = -1, doubleLarge = -1;
double largeFactor = -1, slack = -1;

void Split(benchmark::State& state, BigNumber n) {
  FactorControl control;
  control.threads = threads;
  // Starts from the table's row for the size of n, so an option that was not given keeps the
  // table's value and one entry can be varied alone.
  siqs::SiqsParameters p = siqs::SiqsParametersFor(siqs::SiqsDigits(n));
  if (baseSize > 0) p.factorBaseSize = baseSize;
  if (blocks > 0) p.blocks = blocks;
  // Zero is a real setting here, double large primes off, so only a negative value keeps the
  // table's entry; for the other four, zero keeps it too.
  if (doubleLarge >= 0) p.doubleLarge = doubleLarge != 0;
  if (largeFactor > 0) p.largePrimeFactor = largeFactor;
  if (slack > 0) p.thresholdSlack = slack;
  siqs::SiqsStatistics s;
  for (auto _ : state) {
    BigNumber f{};
    if (siqs::SiqsRun(n, control, p, f, &s) != FactorComplete) state.SkipWithError("no factor");
    benchmark::DoNotOptimize(f);
  }
  state.counters["k"] = s.multiplier;
  state.counters["base"] = s.baseSize;
  state.counters["relations"] = static_cast<double>(s.relations);
  state.counters["stored"] = static_cast<double>(s.stored);
  state.counters["stored_MB"] = static_cast<double>(s.storedBytes) / 1e6;
  state.counters["fulls"] = static_cast<double>(s.fulls);
  state.counters["cycles"] = static_cast<double>(s.cycles);
  state.counters["a_values"] = static_cast<double>(s.entries);
  state.counters["rows"] = static_cast<double>(s.matrixRows);
  state.counters["sieve_s"] = s.sieveSeconds;
  state.counters["algebra_s"] = s.algebraSeconds;
}

// Matches arg by its prefix. On a match, value points into arg just past the name, without a copy:
// "--siqs-blocks=6" gives "6". Otherwise value is left as it was.
bool Flag(const char* arg, const char* name, const char*& value) {
  const size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0) return false;
  value = arg + n;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {40, 45, 50, 55, 60};
  bool print = false;
  // The arguments not taken here, for the benchmark library. The loop starts at 0 so that the
  // program's name stays first, where Initialize expects it.
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const char* v = nullptr;
    if (Flag(argv[i], "--siqs-fb=", v)) {
      baseSize = std::atoi(v);
    } else if (Flag(argv[i], "--siqs-blocks=", v)) {
      blocks = std::atoi(v);
    } else if (Flag(argv[i], "--siqs-lp=", v)) {
      largeFactor = std::atof(v);
    } else if (Flag(argv[i], "--siqs-slack=", v)) {
      slack = std::atof(v);
    } else if (Flag(argv[i], "--siqs-dlp=", v)) {
      doubleLarge = std::atoi(v);
    } else if (std::strncmp(argv[i], "--siqs-digits=", 14) == 0) {
      sizes.clear();
      // strtol moves s past the digits it read: "70,80" gives 70, the comma is skipped, then 80
      // ends the text.
      for (char* s = argv[i] + 14; *s;) {
        sizes.push_back(static_cast<int>(std::strtol(s, &s, 10)));
        if (*s == ',') ++s;
      }
    } else if (std::strncmp(argv[i], "--siqs-threads=", 15) == 0) {
      threads = static_cast<unsigned>(std::strtoul(argv[i] + 15, nullptr, 10));
    } else if (std::strcmp(argv[i], "--siqs-print") == 0) {
      print = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  // Printing returns before anything is registered or timed, so the output is only the "C40 n"
  // lines.
  if (print) {
    for (int d : sizes) {
      for (int i = 0; i < 5; ++i) std::printf("C%d %s\n", d, BigToDecimal(Semiprime(d, i)).c_str());
    }
    return 0;
  }
  for (int d : sizes) {
    for (int i = 0; i < 5; ++i) {
      const std::string name =
          "Siqs/C" + std::to_string(d) + "/" + std::to_string(i) + "/threads:" + std::to_string(threads);
      // The semiprime is made here, at registration, so its prime search stays outside the timed
      // loop. The iteration count is fixed: three runs below 60 digits, one from 60 up.
      benchmark::RegisterBenchmark(name.c_str(), Split, Semiprime(d, i))
          ->Unit(benchmark::kMillisecond)
          ->Iterations(d >= 60 ? 1 : 3);
    }
  }
  int count = static_cast<int>(rest.size());
  // Initialize takes the library's own options out of rest and lowers count to match.
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
