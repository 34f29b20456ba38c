#include "chain/known_tails.h"

#include "chain/chain.h"
#include "chain/tails_exchange.h"

KnownTails::KnownTails(size_t capacity) : capacity_(capacity), exchange_(recordRunTailsExchange) {}

bool KnownTails::Insert(std::string key, const KnownTail& tail) const {
  if (size_.load(std::memory_order_relaxed) >= capacity_) return false;
  Shard& shard = shards_[std::hash<std::string>{}(key) % ShardCount];
  const std::lock_guard lock(shard.mutex);
  if (!shard.tails.try_emplace(std::move(key), tail).second) return false;
  size_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool KnownTails::LookUp(const BigNumber& term, KnownTail& tail) const {
  if (exchange_ != nullptr) {
    exchange_->TakeIn([this](const std::string& key, const KnownTail& taken) { Insert(key, taken); });
  }
  if (size_.load(std::memory_order_relaxed) == 0) return false;
  const std::string key = TermKey(term);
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
  std::vector<std::pair<std::string, KnownTail>> learnt;
  for (size_t i = terms.size(); i-- > 0;) {
    if (TermInFile(terms[i], bound)) {
      tail.steps = 0;
      tail.end = TailEnd::RecordFound;
    } else {
      std::string key = TermKey(terms[i]);
      if (Insert(key, tail) && exchange_ != nullptr) learnt.emplace_back(std::move(key), tail);
    }
    ++tail.steps;
  }
  if (!learnt.empty()) exchange_->Publish(learnt);
}
