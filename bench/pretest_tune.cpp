// The work before the quadratic sieve chosen by measurement: for each size, the cofactors chains
// meet (random numbers of the size with what trial division and rho find taken out, the
// composite rest kept when it still has the size's digits; a fixed seed) and balanced
// semiprimes (bench/semiprimes.h) are factored past rho with the table's plan and with plans
// that change one level's curves (none, half, twice, or a first few where there were none) or
// P-1 (off, on); a change is kept when the random cofactors' mean time falls by 2 % or more.
// Prints each plan tried with both means and the best row in the form of factor/past_rho.cpp's
// table.
// Only the row of the size changes (for cofactors up to --band digits longer); the parts a split
// leaves keep the program's rows.
// Usage: pretest_tune --digits=60,70 [--samples=20] [--semiprimes=5] [--threads=1] [--band=5]
//        [--lock=FILE: held around each timed set of numbers]
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/semiprimes.h"
#include "bignum/decimal.h"
#include "factor/factorise.h"
#include "factor/past_rho.h"
#include "factor/probable_prime.h"

namespace {

struct Settings {
  std::vector<int> digits;
  int samples = 20;
  int semiprimes = 5;
  unsigned threads = 1;
  int band = 5;  // the row's cofactors: its digits up to this many more
  std::string lock;
};

// The program's row for cofactors of `digits` digits.
PretestRow TableRow(int digits) {
  PretestRow row = PretestTable().front();
  for (const PretestRow& r : PretestTable()) {
    if (r.digits <= digits) row = r;
  }
  row.digits = digits;
  return row;
}

// The program's table with `row` for the cofactors of its digits up to `band` digits more;
// the parts a split leaves keep the program's rows.
std::vector<PretestRow> PlanWith(const PretestRow& row, int band) {
  std::vector<PretestRow> plan;
  for (const PretestRow& r : PretestTable()) {
    if (r.digits < row.digits) plan.push_back(r);
  }
  plan.push_back(row);
  plan.push_back(TableRow(row.digits + band));
  for (const PretestRow& r : PretestTable()) {
    if (r.digits > row.digits + band) plan.push_back(r);
  }
  return plan;
}

int Digits(const BigNumber& n) { return static_cast<int>(BigToDecimal(n).size()); }

// The composite rest of random numbers of `digits` digits after trial division and rho, kept
// when it has `digits` digits still.
std::vector<BigNumber> ChainCofactors(int digits, int count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<BigNumber> out;
  FactorControl rhoOnly;
  rhoOnly.effortDigits = 0;
  while (static_cast<int>(out.size()) < count) {
    std::string text(1, static_cast<char>('1' + rng() % 9));
    while (static_cast<int>(text.size()) < digits) text += static_cast<char>('0' + rng() % 10);
    BigNumber n{};
    DecimalToBig(text, n);
    Factorisation f{};
    if (Factorise(n, f.factors, f.exponents, rhoOnly) != FactorFailed) continue;
    BigNumber rest = n;
    for (int i = 1; i <= f.exponents.entry[0]; ++i) {
      for (int e = 0; e < f.exponents.entry[i]; ++e) {
        BigNumber q{}, r{};
        DivModBig(rest, f.factors.cell[i], q, r);
        rest = q;
      }
    }
    if (Digits(rest) >= digits && !IsProbablePrime(rest)) out.push_back(rest);
  }
  return out;
}

class Lock {
 public:
  explicit Lock(const std::string& path) {
    if (path.empty()) return;
    fd_ = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~Lock() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_ = -1;
};

// Mean seconds of FactorPastRho over the numbers with the plan `row`.
double MeanTime(const Settings& s, const std::vector<BigNumber>& numbers, const PretestRow& row) {
  FactorControl control;
  control.threads = s.threads;
  control.pretests = PlanWith(row, s.band);
  double total = 0;
  // One hold for the whole set: a lock asked per number loses every turn to a longer run.
  const Lock lock(s.lock);
  for (const BigNumber& n : numbers) {
    std::vector<BigNumber> primes;
    const auto t0 = std::chrono::steady_clock::now();
    const uint16_t status = FactorPastRho(n, control, primes);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (status != FactorComplete) std::fprintf(stderr, "not factored: %s\n", BigToDecimal(n).c_str());
  }
  return numbers.empty() ? 0 : total / static_cast<double>(numbers.size());
}

std::string Row(const PretestRow& r) {
  char text[160];
  std::snprintf(text, sizeof text, "{%d, %llu, {%u, %u, %u, %u, %u, %u}},", r.digits,
                static_cast<unsigned long long>(r.pMinus1Bound), r.curves[0], r.curves[1], r.curves[2],
                r.curves[3], r.curves[4], r.curves[5]);
  return text;
}

void Tune(const Settings& s, int digits) {
  const std::vector<BigNumber> chains =
      ChainCofactors(digits, s.samples, 0xC0FAC7 + static_cast<uint64_t>(digits));
  std::vector<BigNumber> balanced;
  for (int i = 0; i < s.semiprimes; ++i) balanced.push_back(Semiprime(digits, i % 5));
  PretestRow best = TableRow(digits);
  MeanTime(s, {chains.front()}, best);  // the tables kept for the run are built once
  double bestTime = MeanTime(s, chains, best);
  std::printf("C%d table %s random %.3f s, semiprimes %.3f s\n", digits, Row(best).c_str(), bestTime,
              MeanTime(s, balanced, best));
  std::fflush(stdout);
  // The curves a level starts with where the table has none.
  constexpr uint32_t firstCurves[PretestLevels] = {10, 20, 60, 140, 300, 800};
  for (bool improved = true; improved;) {
    improved = false;
    std::vector<PretestRow> tries;
    for (int level = 0; level < 4; ++level) {
      const uint32_t c = best.curves[level];
      for (const uint32_t next : {0u, c / 2, 2 * c, c == 0 ? firstCurves[level] : c}) {
        if (next == c) continue;
        PretestRow t = best;
        t.curves[level] = next;
        tries.push_back(t);
      }
    }
    PretestRow t = best;
    t.pMinus1Bound = best.pMinus1Bound == 0 ? 100000 : 0;
    tries.push_back(t);
    for (const PretestRow& candidate : tries) {
      const double time = MeanTime(s, chains, candidate);
      std::printf("C%d try   %s random %.3f s\n", digits, Row(candidate).c_str(), time);
      std::fflush(stdout);
      if (time < 0.98 * bestTime) {
        best = candidate;
        bestTime = time;
        improved = true;
      }
    }
  }
  std::printf("C%d best  %s random %.3f s, semiprimes %.3f s\n", digits, Row(best).c_str(), bestTime,
              MeanTime(s, balanced, best));
  std::fflush(stdout);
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
    } else if (std::strncmp(a, "--samples=", 10) == 0) {
      s.samples = std::max(1, std::atoi(a + 10));
    } else if (std::strncmp(a, "--semiprimes=", 13) == 0) {
      s.semiprimes = std::max(0, std::atoi(a + 13));
    } else if (std::strncmp(a, "--threads=", 10) == 0) {
      s.threads = static_cast<unsigned>(std::max(1, std::atoi(a + 10)));
    } else if (std::strncmp(a, "--band=", 7) == 0) {
      s.band = std::max(1, std::atoi(a + 7));
    } else if (std::strncmp(a, "--lock=", 7) == 0) {
      s.lock = a + 7;
    } else {
      std::fprintf(stderr, "pretest_tune: unknown argument %s\n", a);
      return 2;
    }
  }
  if (s.digits.empty()) s.digits = {60};
  for (int d : s.digits) Tune(s, d);
  return 0;
}
