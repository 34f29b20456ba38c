#include "chain/known_tails.h"

#include "chain/chain.h"

namespace {

std::string KeyOf(const BigNumber& n) {
  return std::string(reinterpret_cast<const char*>(n.word), n.length);
}

bool InFile(const BigNumber& n, int32_t bound) {
  int32_t value = 0;
  return BigToInt32(n, value) && value <= bound;
}

}  // namespace

bool KnownTails::LookUp(const BigNumber& term, KnownTail& tail) const {
  if (size_.load(std::memory_order_relaxed) == 0) return false;
  const std::string key = KeyOf(term);
  const Shard& shard = shards_[std::hash<std::string>{}(key) % ShardCount];
  const std::lock_guard lock(shard.mutex);
  const auto found = shard.tails.find(key);
  if (found == shard.tails.end()) return false;
  tail = found->second;
  return true;
}

void KnownTails::Keep(const std::vector<BigNumber>& terms, KnownTail tail, int32_t bound) {
  // Walk back from the end: each term's steps count to the end, or to the nearest later term
  // in the file, which then has a record of this chain's target.
  for (size_t i = terms.size(); i-- > 0;) {
    if (InFile(terms[i], bound)) {
      tail.steps = 0;
      tail.end = TailEnd::RecordFound;
    } else if (size_.load(std::memory_order_relaxed) < capacity_) {
      std::string key = KeyOf(terms[i]);
      Shard& shard = shards_[std::hash<std::string>{}(key) % ShardCount];
      const std::lock_guard lock(shard.mutex);
      if (shard.tails.try_emplace(std::move(key), tail).second) size_.fetch_add(1, std::memory_order_relaxed);
    }
    ++tail.steps;
  }
}
