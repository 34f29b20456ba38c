#include "factor/ecm/primes.h"

#include <bit>
#include <map>
#include <mutex>

namespace ecm {

namespace {

// Sieve entries or primes taken between two questions to `stop`.
constexpr uint64_t StopEvery = 1 << 16;
// Strikes of one sieve pass between two questions: a few milliseconds.
constexpr uint64_t PassSteps = 1 << 21;

bool Stopped(const BuildStop& stop) { return stop && stop(); }

}  // namespace

std::optional<std::vector<bool>> OddPrimeSieve(uint64_t limit, const BuildStop& stop) {
  const uint64_t count = limit / 2 + 1;
  std::vector<bool> prime(count, true);
  prime[0] = false;  // 1
  for (uint64_t p = 3; p * p <= limit; p += 2) {
    if (!prime[p / 2]) continue;
    // One pass of a small prime over a sieve to 3e8 is tens of milliseconds: asked every
    // PassSteps strikes too.
    for (uint64_t q = p * p; q <= limit;) {
      if (Stopped(stop)) return std::nullopt;
      const uint64_t end = limit - q < 2 * p * PassSteps ? limit : q + 2 * p * PassSteps;
      for (; q <= end; q += 2 * p) prime[q / 2] = false;
    }
  }
  return prime;
}

std::optional<std::vector<uint64_t>> OddPrimes(uint64_t limit, const BuildStop& stop) {
  const std::optional<std::vector<bool>> prime = OddPrimeSieve(limit, stop);
  if (!prime) return std::nullopt;
  std::vector<uint64_t> primes;
  for (uint64_t i = 1; 2 * i + 1 <= limit; ++i) {
    if (i % StopEvery == 0 && Stopped(stop)) return std::nullopt;
    if ((*prime)[i]) primes.push_back(2 * i + 1);
  }
  return primes;
}

std::optional<std::vector<uint64_t>> PrimePowerProduct(uint64_t b1, const BuildStop& stop) {
  std::vector<uint64_t> product = {1};
  // Prime powers gathered into one word before each pass over the long product.
  uint64_t word = 1;
  auto multiply = [&product](uint64_t f) {
    unsigned __int128 carry = 0;
    for (uint64_t& limb : product) {
      carry += static_cast<unsigned __int128>(limb) * f;
      limb = static_cast<uint64_t>(carry);
      carry >>= 64;
    }
    if (carry != 0) product.push_back(static_cast<uint64_t>(carry));
  };
  // False when stopped; each pass is one question.
  auto take = [&](uint64_t p) {
    uint64_t power = p;
    while (power <= b1 / p) power *= p;
    if (word > UINT64_MAX / power) {
      if (Stopped(stop)) return false;
      multiply(word);
      word = 1;
    }
    word *= power;
    return true;
  };
  if (b1 >= 2) take(2);
  const std::optional<std::vector<bool>> prime = OddPrimeSieve(b1, stop);
  if (!prime) return std::nullopt;
  for (uint64_t i = 1; 2 * i + 1 <= b1; ++i) {
    if ((*prime)[i] && !take(2 * i + 1)) return std::nullopt;
  }
  multiply(word);
  return product;
}

namespace {

// The value built by make(key), once per key; null (nothing kept) when the build stopped.
template <typename T, typename Make>
std::shared_ptr<const T> Shared(uint64_t key, Make make) {
  static std::mutex mutex;
  static std::map<uint64_t, std::shared_ptr<const T>> kept;
  const std::lock_guard<std::mutex> lock(mutex);
  const auto found = kept.find(key);
  if (found != kept.end()) return found->second;
  std::optional<T> value = make(key);
  if (!value) return nullptr;
  auto shared = std::make_shared<const T>(std::move(*value));
  kept.emplace(key, shared);
  return shared;
}

}  // namespace

std::shared_ptr<const std::vector<uint64_t>> SharedOddPrimes(uint64_t limit, const BuildStop& stop) {
  return Shared<std::vector<uint64_t>>(limit, [&stop](uint64_t key) { return OddPrimes(key, stop); });
}

std::shared_ptr<const std::vector<uint64_t>> SharedPrimePowerProduct(uint64_t b1, const BuildStop& stop) {
  return Shared<std::vector<uint64_t>>(b1, [&stop](uint64_t key) { return PrimePowerProduct(key, stop); });
}

int64_t BitLength(const std::vector<uint64_t>& a) {
  return 64 * static_cast<int64_t>(a.size() - 1) + (64 - std::countl_zero(a.back()));
}

}  // namespace ecm
