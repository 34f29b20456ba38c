#pragma once
// The chains that the workers of a parallel record-building run follow, and the table of the
// terms they have met, so that a worker reaching a term another worker has met takes that
// worker's result instead of following the same terms again.
//
// A path is the part of one start number's chain that its worker followed itself. It ends at
// a target (a record found, a known tail, an end point, a term that cannot be factored), in a
// ring, or by merging into another path at one of its terms: then everything from that term
// on - the members, the steps, the target - is the other path's. Merges never form a cycle,
// so every path's result is known once the paths it merged into have ended.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bignum/big_number.h"
#include "chain/known_tails.h"

struct RunPath {
  // Abandoned: the run was stopped while the path was being followed.
  enum class End : uint8_t { Running, Target, Ring, Merged, Abandoned };

  explicit RunPath(int64_t startNumber) : start(startNumber) {}

  const int64_t start;
  // Written by the path's worker until the path has ended, read by the run after.
  std::vector<BigNumber> terms;                       // terms[0] is the start number
  uint32_t length = 0;                                // terms followed (terms keeps the first ones)
  std::vector<std::pair<uint32_t, int32_t>> members;  // (index, value): terms in the file without a record
  End end = End::Running;
  KnownTail endTail{0, 0, TailEnd::Unresolved};  // Target: the outcome at the last term
  int32_t ringTarget = 0;                        // Ring: the smallest member
  std::shared_ptr<RunPath> into;                 // Merged: its term intoIndex follows the last term
  uint32_t intoIndex = 0;
};

// What follows reads a path whose merges have all ended (PathTable::Settled). Each costs one
// pass over the paths merged into, and over the terms or members read.
// The target of the chain.
int32_t PathTarget(const RunPath& path);
// Steps from term `index` of `path` to the end of its chain.
uint64_t PathSteps(const RunPath& path, uint32_t index);
// The steps one worker counts from the start of `path`: to the first later term in the file
// (`bound`) for which `recorded` is true, to the ring found at the end of a block of its own,
// or to the end (a known tail's steps included). None when terms past the kept ones are needed.
// Cost: one pass over the terms up to there, and the ring tests.
std::optional<uint64_t> PathStepsAsOneWorker(const RunPath& path, int32_t bound,
                                             const std::function<bool(int32_t)>& recorded);
// How the chain of `path` ended, at the end of its last merge.
RunPath::End PathFinalEnd(const RunPath& path, TailEnd& tailEnd);
// The members from term `index` on, appended to `out` in the order met.
void AppendPathMembers(const RunPath& path, uint32_t index, std::vector<int32_t>& out);
// The known tail of term `index`: steps to the next term in the file (`bound`) or to the end;
// none when the chain ends in a ring after it, or the term lies beyond the kept terms.
std::optional<KnownTail> PathTailAt(const RunPath& path, uint32_t index, int32_t bound);
// The known tail of the last term of `path` (none: see PathTailAt), for KnownTails::Keep.
std::optional<KnownTail> PathEndTail(const RunPath& path, int32_t bound);

// The terms met by paths the run has not yet written, each with the first path that met it.
class PathTable {
 public:
  // The path that met `term` first, when that is not `path` and merging into it forms no cycle:
  // then `path` is marked as merged into it (ended). Otherwise `term` is registered as term
  // `index` of `path` (when no path has it) and nothing is returned. Thread-safe.
  std::shared_ptr<RunPath> MergeOrClaim(const BigNumber& term, const std::shared_ptr<RunPath>& path,
                                        uint32_t index);
  // Ends `path` (not merged) with the outcome already stored in it. Thread-safe.
  void End(RunPath& path, RunPath::End end);
  // True when `path` and every path it merged into have ended. Thread-safe.
  bool Settled(const RunPath& path);
  // Forgets the terms registered by `path`. Thread-safe.
  void Release(const RunPath& path);
  // Terms registered. Thread-safe.
  size_t Size();

 private:
  struct Entry {
    std::shared_ptr<RunPath> path;
    uint32_t index;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Entry> terms;
  };
  static constexpr size_t ShardCount = 64;

  Shard& ShardOf(const std::string& key);

  std::array<Shard, ShardCount> shards_;
  // Guards every path's `end`, `into` and `intoIndex` once the path is in the table.
  std::mutex endings_;
};
