#pragma once
// Chain tails above the file's bound whose outcome the record-building run already knows.
// A chain that ended (at a prime, a perfect number, a number with a record, or because the
// factoring gave up) leaves every one of its terms above the bound with the same future: a
// later chain meeting such a term follows the same terms to the same end, since the numbers of
// the tail that lie in the file received the target. So the run jumps to that end instead of
// factoring the tail again, which for tails whose factoring gives up is almost all of the run's
// time. Chains that ended in a ring are not kept: where a ring is seen depends on the blocks.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "bignum/big_number.h"

// How a known tail ends.
enum class TailEnd : uint8_t {
  RecordFound,  // at a number in the file that has a record: its record is the target
  EndPoint,     // at a prime or a perfect number: the target is its value (or 1)
  Unresolved,   // the factoring gave up or the next term would not fit: target 0
};

struct KnownTail {
  uint32_t steps;  // chain steps from the term to the end
  int32_t target;
  TailEnd end;
};

// The known tails of one record-building run (a new run starts empty: the parameters may
// have changed). Safe to use from several threads at once.
class TailsExchange;

class KnownTails {
 public:
  // Enough for the open chains of a long run (about 100 bytes a tail); beyond `capacity` new
  // tails are simply followed again. Attached to `recordRunTailsExchange` when there is one:
  // what it learns is published there, and lookups take in what other runs published.
  static constexpr size_t DefaultCapacity = size_t{1} << 20;
  explicit KnownTails(size_t capacity = DefaultCapacity);

  // The outcome of `term`'s chain when it is known. Cost: one hash lookup.
  bool LookUp(const BigNumber& term, KnownTail& tail) const;
  // Keeps the tails of a finished chain: `terms` are its terms from the start, and its end
  // lies `tail.steps` steps after the last of them. Terms that fit in the file (value <= bound)
  // are not kept; the later steps count to the next such term, where a later chain meets a
  // record. Cost: one hash insertion per term.
  void Keep(const std::vector<BigNumber>& terms, KnownTail tail, int32_t bound);

 private:
  // Sharded by the term's hash, so that workers looking up and a writer keeping rarely meet.
  struct Shard {
    mutable std::mutex mutex;
    std::unordered_map<std::string, KnownTail> tails;
  };
  static constexpr size_t ShardCount = 64;

  // Inserts a tail unless its term is known or the capacity is reached; true when inserted.
  bool Insert(std::string key, const KnownTail& tail) const;

  const size_t capacity_;
  // Mutable: a lookup may take in the tails other runs published.
  mutable std::array<Shard, ShardCount> shards_;
  mutable std::atomic<size_t> size_{0};
  TailsExchange* const exchange_;
};
