#include "factor/ecm/stage2_plan.h"

#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <utility>

#include "factor/ecm/primes.h"

namespace ecm {

namespace {

// Giant steps between two questions to `stop`: a fraction of a millisecond.
constexpr uint64_t StopEvery = 1024;

std::optional<Stage2Plan> MakePlan(uint64_t b1, uint64_t b2, const BuildStop& stop) {
  Stage2Plan plan;
  // D = 2310 pays once there are many giant steps; the baby steps cost D / 4 additions.
  plan.d = b2 >= 200 * 2310 && b1 >= 1155 ? 2310 : 210;
  const uint64_t d = plan.d;
  for (uint32_t j = 1; j < d / 2; j += 2) {
    if (std::gcd(j, plan.d) == 1) plan.babies.push_back(j);
  }
  std::vector<int> babyIndex(d / 2, -1);
  for (size_t k = 0; k < plan.babies.size(); ++k) babyIndex[plan.babies[k]] = static_cast<int>(k);
  const std::optional<std::vector<bool>> sieve = OddPrimeSieve(b2 + d, stop);
  if (!sieve) return std::nullopt;
  const std::vector<bool>& prime = *sieve;
  auto isPrime = [&](uint64_t p) { return p > b1 && p <= b2 && (p & 1) != 0 && prime[p / 2]; };
  plan.firstGiant = (b1 + d / 2) / d;
  if (plan.firstGiant == 0) plan.firstGiant = 1;
  const uint64_t lastGiant = (b2 + d / 2) / d;
  // Primes in (b1, d / 2) belong to no giant step i >= 1; then b1 < d / 2, and D = 210 covers
  // them only from 105 on, so the smallest bounds skip a few primes below 105.
  plan.start.push_back(0);
  for (uint64_t i = plan.firstGiant; i <= lastGiant; ++i) {
    if (i % StopEvery == 0 && stop && stop()) return std::nullopt;
    for (size_t k = 0; k < plan.babies.size(); ++k) {
      const uint64_t j = plan.babies[k];
      if (isPrime(i * d + j) || isPrime(i * d - j)) plan.pairs.push_back(static_cast<uint16_t>(k));
    }
    plan.start.push_back(static_cast<uint32_t>(plan.pairs.size()));
  }
  return plan;
}

}  // namespace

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
