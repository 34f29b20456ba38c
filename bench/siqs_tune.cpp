// The quadratic sieve's size table regenerated from measurements on this machine: for each size
// asked, a greedy search from the table's row over the factor-base size, the interval, the
// large-prime bound, double large primes and the threshold's slack, every setting timed on the
// same seeded semiprimes (bench/semiprimes.h); the best rows are printed in the form of
// factor/siqs/parameters.cpp's table. A step is kept when it saves at least 3 %.
// Usage: siqs_tune --digits=60,70 [--numbers=2] [--threads=1] [--budget=SECONDS per size]
//        [--lock=FILE: held around each timed run, so that other benchmarks can come between]
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/semiprimes.h"
#include "factor/siqs/siqs_run.h"

namespace {

struct Settings {
  std::vector<int> digits;
  int numbers = 2;
  unsigned threads = 1;
  double budget = 1800;
  std::string lock;
};

std::string Row(int digits, const siqs::SiqsParameters& p) {
  char text[160];
  std::snprintf(text, sizeof text, "{%d, {%d, %d, %g, %s, %.2f, %d}},", digits, p.factorBaseSize, p.blocks,
                std::round(p.largePrimeFactor), p.doubleLarge ? "true" : "false", p.thresholdSlack,
                p.extraRelations);
  return text;
}

// Mean wall time of the sieve over the first `numbers` semiprimes of the size; infinity when
// one of them does not split.
double Time(const Settings& s, int digits, const siqs::SiqsParameters& p) {
  double total = 0;
  for (int i = 0; i < s.numbers; ++i) {
    int fd = -1;
    if (!s.lock.empty()) {
      fd = open(s.lock.c_str(), O_RDWR | O_CREAT, 0644);
      if (fd >= 0) flock(fd, LOCK_EX);
    }
    FactorControl control;
    control.threads = s.threads;
    BigNumber f{};
    const auto t0 = std::chrono::steady_clock::now();
    const uint16_t status = siqs::SiqsRun(Semiprime(digits, i), control, p, f, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (fd >= 0) close(fd);
    if (status != FactorComplete) return INFINITY;
    total += seconds;
  }
  return total / s.numbers;
}

siqs::SiqsParameters Tune(const Settings& s, int digits) {
  siqs::SiqsParameters best = siqs::SiqsParametersFor(digits);
  const auto start = std::chrono::steady_clock::now();
  Time(s, digits, best);  // the first run pays for the page faults and the tables kept
  double bestTime = Time(s, digits, best);
  std::fprintf(stderr, "C%d start %s %.3f s\n", digits, Row(digits, best).c_str(), bestTime);
  using Move = std::function<bool(siqs::SiqsParameters&)>;
  const std::vector<Move> moves = {
      [](siqs::SiqsParameters& p) {
        return p.factorBaseSize = static_cast<int>(p.factorBaseSize * 1.2), true;
      },
      [](siqs::SiqsParameters& p) {
        return p.factorBaseSize = static_cast<int>(p.factorBaseSize / 1.2), true;
      },
      [](siqs::SiqsParameters& p) { return ++p.blocks, true; },
      [](siqs::SiqsParameters& p) { return p.blocks > 1 && (--p.blocks, true); },
      [](siqs::SiqsParameters& p) { return p.largePrimeFactor *= 1.5, true; },
      [](siqs::SiqsParameters& p) { return p.largePrimeFactor > 10 && (p.largePrimeFactor /= 1.5, true); },
      [](siqs::SiqsParameters& p) { return p.doubleLarge = !p.doubleLarge, true; },
      // Double large primes want more candidates, single ones fewer: alone either change
      // rarely pays where both together do.
      [](siqs::SiqsParameters& p) {
        p.doubleLarge = !p.doubleLarge;
        p.thresholdSlack += p.doubleLarge ? 0.4 : -0.4;
        return p.thresholdSlack > 1.0;
      },
      [](siqs::SiqsParameters& p) { return p.thresholdSlack += 0.1, true; },
      [](siqs::SiqsParameters& p) { return p.thresholdSlack > 1.05 && (p.thresholdSlack -= 0.1, true); },
  };
  auto spent = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (bool improved = true; improved && spent() < s.budget;) {
    improved = false;
    for (const Move& move : moves) {
      if (spent() >= s.budget) break;
      siqs::SiqsParameters candidate = best;
      if (!move(candidate)) continue;
      const double t = Time(s, digits, candidate);
      std::fprintf(stderr, "C%d try   %s %.3f s\n", digits, Row(digits, candidate).c_str(), t);
      if (t < 0.97 * bestTime) {
        best = candidate;
        bestTime = t;
        improved = true;
        std::fprintf(stderr, "C%d best  %s %.3f s\n", digits, Row(digits, best).c_str(), bestTime);
      }
    }
  }
  std::printf("    %s  // %.3f s\n", Row(digits, best).c_str(), bestTime);
  std::fflush(stdout);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strncmp(a, "--digits=", 9) == 0) {
      for (char* p = const_cast<char*>(a) + 9; *p;) {
        s.digits.push_back(static_cast<int>(std::strtol(p, &p, 10)));
        if (*p == ',') ++p;
      }
    } else if (std::strncmp(a, "--numbers=", 10) == 0) {
      s.numbers = std::max(1, std::atoi(a + 10));
    } else if (std::strncmp(a, "--threads=", 10) == 0) {
      s.threads = static_cast<unsigned>(std::max(1, std::atoi(a + 10)));
    } else if (std::strncmp(a, "--budget=", 9) == 0) {
      s.budget = std::atof(a + 9);
    } else if (std::strncmp(a, "--lock=", 7) == 0) {
      s.lock = a + 7;
    } else {
      std::fprintf(stderr, "siqs_tune: unknown argument %s\n", a);
      return 2;
    }
  }
  if (s.digits.empty()) s.digits = {60};
  for (int d : s.digits) Tune(s, d);
  return 0;
}
