// EcmFindFactor: the curves of one level handed out one index at a time to a pool of worker
// threads; the calling thread polls the keyboard and reports progress. A curve that finds a
// factor lowers the bound past which curves are abandoned, and the curves below it run to their
// end, so the factor taken is the lowest curve's whatever the number of threads.
#include "factor/ecm/ecm.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "bignum/decimal.h"
#include "bignum/field.h"
#include "bignum/limbs.h"
#include "factor/ecm/primes.h"
#include "factor/ecm/stage1.h"
#include "factor/ecm/stage2.h"
#include "factor/ecm/stage2_plan.h"
#include "factor/factor_status.h"
#include "factor/joined_threads.h"

// B2 where a curve's expected time to a factor of the level's size is least for this stage two
// (bench/ecm_schedule.py: 75 to 150 B1 are within 2 % of it, larger B2 costs more than it
// finds); the curves 1 / P for P the chance that one curve finds such a prime, so that after
// them it is missed with probability about 1/e.
const EcmLevel EcmSchedule[EcmLevelCount] = {
    {2000, 150000, 25, 15},      {11000, 1100000, 86, 20},       {50000, 5000000, 283, 25},
    {250000, 25000000, 674, 30}, {1000000, 100000000, 1680, 35}, {3000000, 300000000, 4861, 40},
};

uint64_t EcmSigma(uint64_t curve) {
  // SplitMix64 of a fixed seed and the index; sigma in [6, 2^32 + 6) avoids the degenerate
  // values 0, +-1, +-3, +-5.
  uint64_t z = 0x5DEECE66D1234567ull + curve * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return 6 + (z >> 32);
}

namespace {

constexpr uint64_t NoCurve = ~uint64_t{0};

// What every worker reads, and the run's shared outcome.
struct Shared {
  uint64_t firstCurve = 0;
  uint64_t curves = 0;
  std::shared_ptr<const std::vector<uint64_t>> multiplier;
  int64_t multiplierBits = 0;
  std::shared_ptr<const ecm::Stage2Plan> plan;

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> next{0};         // the next curve to hand out (offset from firstCurve)
  std::atomic<uint64_t> found{NoCurve};  // the lowest curve that found a factor
  std::atomic<uint64_t> done{0};
  std::atomic<unsigned> running{0};
  std::mutex mutex;
  std::condition_variable finished;
  BigNumber factor{};
  std::exception_ptr failure;  // the first exception of a worker (memory), under `mutex`
};

template <typename F, int N = F::Limbs>
ecm::Outcome RunCurve(const F& f, const montgomery::Residue<N>& rCubed, Shared& shared, uint64_t index,
                      montgomery::Residue<N>& factor) {
  auto abandon = [&shared, index] {
    return shared.stop.load(std::memory_order_relaxed) ||
           shared.found.load(std::memory_order_relaxed) < index;
  };
  ecm::Curve<F> curve{};
  montgomery::Residue<N> x0;
  ecm::Outcome outcome = ecm::SuyamaCurve(f, rCubed, EcmSigma(shared.firstCurve + index), curve, x0, factor);
  if (outcome == ecm::Outcome::Factor) return outcome;
  if (curve.f == nullptr) return ecm::Outcome::Nothing;  // sigma gave no curve modulo n
  ecm::Point<N> q;
  outcome = ecm::StageOne(curve, x0, *shared.multiplier, shared.multiplierBits, q, factor, abandon);
  if (outcome != ecm::Outcome::Nothing) return outcome;
  // Stage two on the same field: its products are as many as stage one's at the schedule's B2.
  return ecm::StageTwo(curve, rCubed, q, *shared.plan, factor, abandon);
}

template <typename F, int N = F::Limbs>
void Work(const F& f, Shared& shared) {
  try {
    const montgomery::Residue<N> rCubed = ecm::RCubed(f.m);
    for (;;) {
      const uint64_t index = shared.next.fetch_add(1);
      if (index >= shared.curves || shared.stop.load() || index > shared.found.load()) break;
      montgomery::Residue<N> factor;
      if (RunCurve(f, rCubed, shared, index, factor) == ecm::Outcome::Factor) {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        if (index < shared.found.load()) {
          shared.found.store(index);
          limbs::Store(factor.limb, N, shared.factor);
        }
      }
      shared.done.fetch_add(1);
    }
  } catch (...) {
    // The calling thread rethrows it after the join, so a failure ends the program's way.
    const std::lock_guard<std::mutex> lock(shared.mutex);
    if (!shared.failure) shared.failure = std::current_exception();
    shared.stop = true;
  }
  const std::lock_guard<std::mutex> lock(shared.mutex);
  if (shared.running.fetch_sub(1) == 1) shared.finished.notify_all();
}

// Runs the workers on the field f while the calling thread polls and reports; true when the
// poll stopped them.
template <typename F>
bool RunWorkers(const F& field, Shared& shared, unsigned threads, const FactorControl& control, int digits) {
  shared.running = threads;
  JoinedThreads pool(shared.stop);
  // Threads the system cannot give leave their curves to those that started; with none, the
  // calling thread runs the curves itself. The factor found is the same either way.
  unsigned started = 0;
  while (started < threads && pool.Start([&field, &shared] { Work(field, shared); })) ++started;
  if (started < threads) {
    shared.running.fetch_sub(threads - started);
    if (started == 0) {
      shared.running = 1;
      Work(field, shared);
    }
  }
  bool interrupted = false;
  {
    std::unique_lock<std::mutex> lock(shared.mutex);
    for (int wait = 0;; ++wait) {
      // A tenth of a second at most between two polls, a quarter between two reports.
      if (shared.finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return shared.running == 0; }))
        break;
      lock.unlock();
      if (control.poll && control.poll()) {
        interrupted = true;
        shared.stop = true;
      }
      if (control.progress && wait % 25 == 24) {
        control.progress(FactorProgress{"ECM", digits, shared.done.load(), shared.curves});
      }
      lock.lock();
    }
  }
  pool.Join();
  if (shared.failure) std::rethrow_exception(shared.failure);
  return interrupted;
}

}  // namespace

uint16_t EcmFindFactor(const BigNumber& n, const EcmLevel& level, const FactorControl& control,
                       BigNumber& factor, uint64_t firstCurve) {
  uint64_t all[limbs::MaxCellLimbs];
  const int limbCount = limbs::LoadAll(n, all);
  if (limbCount == 0 || (all[0] & 1) == 0 || (limbCount == 1 && all[0] < 3) || level.curves == 0 ||
      level.b1 < 2) {
    return FactorFailed;
  }
  Shared shared;
  shared.firstCurve = firstCurve;
  shared.curves = level.curves;
  // The first curves of a level build its multiplier and plan (seconds at the last level):
  // the poll may stop that too.
  shared.multiplier = ecm::SharedPrimePowerProduct(level.b1, control.poll);
  if (!shared.multiplier) return FactorInterrupted;
  shared.multiplierBits = ecm::BitLength(*shared.multiplier);
  shared.plan = ecm::Stage2PlanFor(level.b1, level.b2 > level.b1 ? level.b2 : level.b1 + 1, control.poll);
  if (!shared.plan) return FactorInterrupted;
  const int digits = static_cast<int>(BigToDecimal(n).size());
  const unsigned threads = control.threads < 1 ? 1 : control.threads;

  const unsigned workers = threads < level.curves ? threads : level.curves;
  const bool interrupted = montgomery::WithField(
      n, montgomery::Policy::LooseWhereRoom,
      [&](const auto& field) { return RunWorkers(field, shared, workers, control, digits); });
  if (interrupted) return FactorInterrupted;
  if (shared.found.load() == NoCurve) return FactorFailed;
  factor = shared.factor;
  return FactorComplete;
}
