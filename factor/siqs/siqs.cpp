#include "factor/siqs/siqs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>

#include "factor/factor_status.h"
#include "factor/joined_threads.h"
#include "factor/siqs/block_lanczos.h"
#include "factor/siqs/filter.h"
#include "factor/siqs/linear_algebra.h"
#include "factor/siqs/multiplier.h"
#include "factor/siqs/parameters.h"
#include "factor/siqs/polynomial.h"
#include "factor/siqs/sieve.h"
#include "factor/siqs/siqs_run.h"
#include "factor/siqs/square_root.h"

namespace siqs {
namespace {

// The a sequence's seed: fixed, so every run sieves the same polynomials.
constexpr uint64_t SequenceSeed = 0x51E5'0A11'C0DE'2026ull;
// Rounds of more relations when no dependency splits n.
constexpr int MaxRounds = 4;
// Dependencies tried per round: block Lanczos finds a block of 64 at once; the dense
// elimination pays per dependency, and each splits n with probability 1/2 or more, so 24 fail
// together about once in 10^7 rounds (the next round then has more relations).
constexpr int DependenciesWanted = 64;
constexpr int DenseDependenciesWanted = 24;
constexpr int MaxMergeWeight = 20;
constexpr int KeptExcess = 96;
// Matrices of fewer rows skip the singleton removal and merges.
constexpr size_t SmallMatrixRows = 1200;
// The start vectors of block Lanczos: fixed, so that every run finds the same dependencies.
constexpr uint64_t LanczosSeed = 0x1A2C'05B1'0C4D'1995ull;
// Bits a number may have at most: well past 100 digits, and the interval's values stay inside
// the fixed-width integers.
constexpr int MaxBits = 400;

// Relations by a entry. The relations used are always those of entries 0 .. K - 1 with K the
// first count at which enough are independent, whatever thread finished which entry first.
class Collector {
 public:
  Collector(const SieveContext& context, const FactorControl& control, int digits)
      : c_(context), control_(control), digits_(digits) {}

  // Sieves until the entries counted give `needed` independent relations. False when stopped
  // by the poll (`interrupted`) or the a sequence ran out.
  bool CollectUntil(uint64_t needed, bool& interrupted);
  // The relations of the counted entries, in entry order.
  const PackedRelations& Counted() const { return counted_; }
  uint64_t Fulls() const { return cycles_.Fulls(); }
  uint64_t Cycles() const { return cycles_.Cycles(); }
  size_t Entries() const { return countedEntries_; }

 private:
  void Worker();
  bool Absorb(uint64_t needed);  // counts finished entries in order; true when enough
  uint32_t Claim();              // the next entry nobody has finished
  void Report(uint64_t needed, bool force);

  const SieveContext& c_;
  const FactorControl& control_;
  int digits_;
  std::mutex mutex_;
  std::map<uint32_t, std::vector<Relation>> finished_;  // finished, not yet counted
  PackedRelations counted_;                             // of entries 0 .. countedEntries_ - 1
  uint32_t countedEntries_ = 0;
  CycleCounter cycles_;
  std::atomic<uint32_t> nextEntry_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> exhausted_{false};
  std::atomic<bool> failed_{false};  // a worker failed; failure_ holds why, under mutex_
  std::exception_ptr failure_;
  std::chrono::steady_clock::time_point lastReport_{};
};

uint32_t Collector::Claim() {
  for (;;) {
    const uint32_t e = nextEntry_.fetch_add(1);
    std::lock_guard<std::mutex> lock(mutex_);
    if (e >= countedEntries_ && finished_.count(e) == 0) return e;
  }
}

void Collector::Worker() {
  try {
    SieveWorker w(c_);
    std::vector<Relation> batch;
    while (!stop_.load(std::memory_order_relaxed)) {
      const uint32_t e = Claim();
      if (!w.StartA(e)) {
        exhausted_ = true;
        return;
      }
      batch.clear();
      bool more = true;
      while (more && !stop_.load(std::memory_order_relaxed)) more = w.NextPolynomial(batch);
      if (more) return;  // stopped inside the entry: its relations are incomplete
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.emplace(e, std::move(batch));
      batch = {};
    }
  } catch (...) {
    // The calling thread stops and rethrows it after the join (memory, mostly).
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = std::current_exception();
    failed_ = true;
  }
}

bool Collector::Absorb(uint64_t needed) {
  std::lock_guard<std::mutex> lock(mutex_);
  while (cycles_.Independent() < needed) {
    auto it = finished_.find(countedEntries_);
    if (it == finished_.end()) return false;
    for (const Relation& r : it->second) {
      cycles_.Add(r);
      counted_.Append(r);
    }
    ++countedEntries_;
    finished_.erase(it);
  }
  return true;
}

void Collector::Report(uint64_t needed, bool force) {
  if (!control_.progress) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastReport_ < std::chrono::milliseconds(250)) return;
  lastReport_ = now;
  control_.progress(FactorProgress{"SIQS", digits_, cycles_.Independent(), needed});
}

bool Collector::CollectUntil(uint64_t needed, bool& interrupted) {
  interrupted = false;
  stop_ = false;
  nextEntry_ = countedEntries_;
  // Fewer threads than asked for: the calling thread sieves on with those that started.
  JoinedThreads pool(stop_);
  for (unsigned t = 1; t < control_.threads && pool.Start([this] { Worker(); }); ++t) {
  }
  SieveWorker own(c_);
  std::vector<Relation> batch;
  bool inEntry = false;
  uint32_t entry = 0;
  bool enough = false;
  for (;;) {
    if (failed_.load()) break;
    if (control_.poll && control_.poll()) {
      interrupted = true;
      break;
    }
    if (Absorb(needed)) {
      enough = true;
      break;
    }
    if (exhausted_) break;
    Report(needed, false);
    if (!inEntry) {
      entry = Claim();
      if (!own.StartA(entry)) {
        exhausted_ = true;
        continue;
      }
      batch.clear();
      inEntry = true;
    }
    if (!own.NextPolynomial(batch)) {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.emplace(entry, std::move(batch));
      batch = {};
      inEntry = false;
    }
  }
  stop_ = true;
  pool.Join();
  if (failure_) std::rethrow_exception(failure_);
  if (enough) Report(needed, true);
  return enough;
}

int DecimalDigits(const Wide& n) { return static_cast<int>(std::floor(Log2(n) * std::log10(2.0))) + 1; }

}  // namespace
}  // namespace siqs

int siqs::SiqsDigits(const BigNumber& n) { return DecimalDigits(WideFromBig(n)); }

uint16_t SiqsFindFactor(const BigNumber& n, const FactorControl& control, BigNumber& factor) {
  return siqs::SiqsRun(n, control, siqs::SiqsParametersFor(siqs::SiqsDigits(n)), factor, nullptr);
}

uint16_t siqs::SiqsRun(const BigNumber& n, const FactorControl& control, const SiqsParameters& parameters,
                       BigNumber& factor, SiqsStatistics* statistics) {
  const Wide nw = WideFromBig(n);
  if (BitLength(nw) > MaxBits || BitLength(nw) < 20 || (nw.limb[0] & 1u) == 0) return FactorFailed;
  const int digits = DecimalDigits(nw);
  SieveContext context;
  context.n = nw;
  context.multiplier = ChooseMultiplier(nw);
  context.kN = MultiplySmall(nw, context.multiplier);
  const uint32_t small = BuildFactorBase(context.kN, nw, parameters.factorBaseSize, context.base);
  if (small != 0) {
    if (CompareWide(WideFromU64(small), nw) == 0) return FactorFailed;
    factor = SmallBig(small);
    return FactorComplete;
  }
  SetupSieve(context, parameters);
  if (statistics != nullptr) {
    *statistics = SiqsStatistics{};
    statistics->multiplier = context.multiplier;
    statistics->baseSize = static_cast<uint32_t>(context.base.prime.size());
    statistics->largestPrime = context.base.prime.back();
  }
  ACoefficientSequence sequence(context.base, TargetLog2OfA(context), SequenceSeed);
  context.sequence = &sequence;

  Collector collector(context, control, digits);
  const uint64_t baseSize = context.base.prime.size();
  uint64_t needed = baseSize + static_cast<uint64_t>(parameters.extraRelations);
  for (int round = 0; round < MaxRounds; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    bool interrupted = false;
    const bool enough = collector.CollectUntil(needed, interrupted);
    if (interrupted) return FactorInterrupted;
    if (!enough) return FactorFailed;
    bool stopped = false;
    // Only the relations whose large primes all have partners are unpacked.
    const PackedRelations& stored = collector.Counted();
    std::vector<Relation> unpacked;
    {
      std::vector<std::array<uint64_t, 2>> large(stored.Size());
      for (size_t i = 0; i < stored.Size(); ++i) stored.Large(i, large[i].data());
      const std::vector<uint32_t> kept = WithoutLonePrimes(large, control.poll, stopped);
      if (stopped) return FactorInterrupted;
      unpacked.reserve(kept.size());
      for (const uint32_t i : kept) unpacked.push_back(stored.Get(i));
    }
    std::vector<const Relation*> relations;
    relations.reserve(unpacked.size());
    for (const Relation& r : unpacked) relations.push_back(&r);
    std::vector<std::pair<uint64_t, uint64_t>> keys;
    keys.reserve(relations.size());
    RelationValues values(context);
    for (const Relation* r : relations) {
      if (control.poll && keys.size() % 8192 == 8191 && control.poll()) return FactorInterrupted;
      const Wide z = values.Value(*r).magnitude;
      keys.emplace_back(z.limb[0], z.limb[1]);
    }
    auto t1 = std::chrono::steady_clock::now();
    uint32_t columns = 0;
    std::vector<MatrixRow> rows = BuildRows(relations, keys, static_cast<uint32_t>(baseSize), columns);
    // A small matrix is eliminated as it is: the merges would cost more than they save.
    if (rows.size() >= SmallMatrixRows &&
        !ReduceMatrix(rows, columns, MaxMergeWeight, KeptExcess, control.poll)) {
      return FactorInterrupted;
    }
    std::vector<std::vector<uint32_t>> dependencies;
    if (rows.size() >= static_cast<size_t>(std::max(parameters.lanczosRows, 0))) {
      // A breakdown (rare) gets a second start; then the dense elimination.
      for (uint64_t attempt = 0; attempt < 2 && dependencies.empty(); ++attempt) {
        dependencies =
            BlockLanczosDependencies(rows, DependenciesWanted, LanczosSeed + attempt, control.poll, stopped);
        if (stopped) return FactorInterrupted;
      }
    }
    if (dependencies.empty())
      dependencies = FindDependencies(rows, DenseDependenciesWanted, control.poll, stopped);
    if (stopped) return FactorInterrupted;
    if (statistics != nullptr) {
      const auto t2 = std::chrono::steady_clock::now();
      statistics->relations = relations.size();
      statistics->stored = stored.Size();
      statistics->storedBytes = stored.Bytes();
      statistics->fulls = collector.Fulls();
      statistics->cycles = collector.Cycles();
      statistics->entries = collector.Entries();
      statistics->matrixRows = rows.size();
      statistics->rounds = round + 1;
      statistics->sieveSeconds += std::chrono::duration<double>(t1 - t0).count();
      statistics->algebraSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // A relation is in a dependency when an odd number of its rows hold it: a parity per
    // relation, where merging the rows' sorted sets would grow with rows times relations.
    std::vector<uint8_t> odd(relations.size());
    for (const auto& dependency : dependencies) {
      if (control.poll && control.poll()) return FactorInterrupted;
      std::fill(odd.begin(), odd.end(), 0);
      for (size_t k = 0; k < dependency.size(); ++k) {
        if (control.poll && k % 64 == 63 && control.poll()) return FactorInterrupted;
        for (const uint32_t i : rows[dependency[k]].relations) odd[i] ^= 1;
      }
      std::vector<const Relation*> chosen;
      for (size_t i = 0; i < odd.size(); ++i) {
        if (odd[i]) chosen.push_back(relations[i]);
      }
      const Wide f = FactorFromDependency(context, chosen, values, control.poll, stopped);
      if (stopped) return FactorInterrupted;
      if (!IsZero(f)) {
        factor = BigFromWide(f);
        return FactorComplete;
      }
    }
    needed += baseSize / 10 + 64;
  }
  return FactorFailed;
}
