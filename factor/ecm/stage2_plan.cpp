#include "factor/ecm/stage2_plan.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <utility>

#include "factor/ecm/primes.h"

namespace ecm {

namespace {

// Intervals of D between two questions to `stop`: a few milliseconds at the widest D.
constexpr uint64_t StopEvery = 64;
// The widest D: its baby steps must fit the 16-bit indices of `pairs`.
constexpr uint32_t WidestSteps = 256;

uint32_t Totient(uint32_t d) {
  uint32_t t = d;
  for (uint32_t p = 2; p * p <= d; ++p) {
    if (d % p != 0) continue;
    while (d % p == 0) d /= p;
    t -= t / p;
  }
  if (d > 1) t -= t / d;
  return t;
}

uint32_t LargestPrimeFactor(uint32_t k) {
  uint32_t largest = 1;
  for (uint32_t p = 2; p * p <= k; ++p) {
    while (k % p == 0) {
      largest = p;
      k /= p;
    }
  }
  return k > 1 ? k : largest;
}

std::optional<Stage2Plan> MakePlan(uint64_t b1, uint64_t b2, const BuildStop& stop) {
  Stage2Plan plan;
  plan.d = Stage2Width(b1, b2);
  const uint64_t d = plan.d;
  std::vector<int> babyIndex(d, -1);
  for (uint32_t j = 1; j < d; ++j) {
    if (std::gcd(j, plan.d) != 1) continue;
    babyIndex[j] = static_cast<int>(plan.babies.size());
    plan.babies.push_back(j);
  }
  const std::optional<std::vector<bool>> sieve = OddPrimeSieve(b2 + 2 * d, stop);
  if (!sieve) return std::nullopt;
  const std::vector<bool>& prime = *sieve;
  auto wanted = [&](uint64_t c) { return c > b1 && c <= b2 && (c & 1) != 0 && prime[c / 2]; };

  // A prime c = i D + r (r prime to D) lies on the pairs (i, r), beside i D - r, and
  // (i + 1, D - r), beside c + 2 (D - r). The numbers prime to D fall into chains in which
  // neighbours share a pair, and the primes taken in ascending order meet each chain from its
  // low end: taking the pair towards the next number whenever that number is a prime covers
  // every run of k primes in a row with ceil(k / 2) pairs, the fewest there can be.
  // Giant i gathers the pairs (i, r) of the primes in [i D, (i + 1) D) and the pairs
  // (i, D - r) of those in [(i - 1) D, i D); `ahead` marks the primes of the next interval
  // that a pair already covers.
  const uint64_t firstInterval = b1 / d;
  const uint64_t lastInterval = b2 / d;
  plan.firstGiant = firstInterval == 0 ? 1 : firstInterval;
  const uint64_t lastGiant = lastInterval + 1;
  plan.giants = lastGiant - plan.firstGiant + 1;
  plan.masks.assign(plan.Blocks() * plan.babies.size(), 0);
  auto take = [&plan](uint64_t giant, int baby) {
    const uint64_t g = giant - plan.firstGiant;
    plan.masks[(g / GiantBlock) * plan.babies.size() + static_cast<size_t>(baby)] |= uint64_t{1}
                                                                                     << (g % GiantBlock);
    ++plan.pairs;
  };
  std::vector<char> covered(d, 0), ahead(d, 0);
  for (uint64_t i = firstInterval; i <= lastInterval; ++i) {
    if (i % StopEvery == 0 && stop && stop()) return std::nullopt;
    for (uint64_t r = 1; r < d; r += 2) {
      const uint64_t c = i * d + r;
      if (babyIndex[r] < 0 || covered[r] || !wanted(c)) continue;
      if (wanted(c + 2 * (d - r))) {
        ahead[d - r] = 1;  // c + 2 (D - r) = (i + 1) D + (D - r)
        take(i + 1, babyIndex[d - r]);
      } else if (i == 0) {
        take(1, babyIndex[d - r]);  // giant 0 is no point
      } else {
        take(i, babyIndex[r]);
      }
    }
    covered.swap(ahead);
    std::fill(ahead.begin(), ahead.end(), 0);
  }
  // No giant steps past the last pair.
  while (plan.giants > 0) {
    const uint64_t g = plan.giants - 1;
    const uint64_t* masks = plan.BlockMasks(g / GiantBlock);
    bool used = false;
    for (size_t k = 0; k < plan.babies.size() && !used; ++k) used = (masks[k] >> (g % GiantBlock)) & 1;
    if (used) break;
    --plan.giants;
  }
  plan.masks.resize(plan.Blocks() * plan.babies.size());
  return plan;
}

}  // namespace

uint32_t Stage2Width(uint64_t b1, uint64_t b2) {
  const double span = b2 > b1 ? static_cast<double>(b2 - b1) : 0.0;
  uint32_t best = 210;
  double bestCost = 0;
  for (uint32_t k = 1; k <= WidestSteps; ++k) {
    // A prime of D above b1 would be no baby step's: D's primes stay within stage one's.
    if (k > 1 && LargestPrimeFactor(k) > b1) continue;
    const uint32_t d = 210 * k;
    // In products: the baby steps by 6 (an addition of six products per step) and brought to
    // Z = 1 (three a step); a giant step's addition, its share of Z = 1 and of an inversion.
    const double cost = 2.0 * d + 3.0 * Totient(d) + 13.0 * span / d;
    if (k == 1 || cost < bestCost) {
      best = d;
      bestCost = cost;
    }
  }
  return best;
}

std::shared_ptr<const Stage2Plan> Stage2PlanFor(uint64_t b1, uint64_t b2, const BuildStop& stop) {
  static std::mutex mutex;
  static std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<const Stage2Plan>> plans;
  const std::lock_guard<std::mutex> lock(mutex);
  const auto found = plans.find({b1, b2});
  if (found != plans.end()) return found->second;
  std::optional<Stage2Plan> plan = MakePlan(b1, b2, stop);
  if (!plan) return nullptr;
  auto shared = std::make_shared<const Stage2Plan>(std::move(*plan));
  plans.emplace(std::make_pair(b1, b2), shared);
  return shared;
}

}  // namespace ecm
