/*
 * Joins chains that parallel workers follow wherever they reach the same term, then reads the
 * joined result back. MergeOrClaim registers a term or links the path to the one that met it
 * first, End marks the other endings, and Settled tells when the links leading on from a path have
 * ended. The free functions walk those links through into and intoIndex without a lock, so they
 * must wait for Settled. Release takes a path's terms out of the table, while the shared pointers
 * in into keep merged paths alive.
 */
#include "chain/run_paths.h"

#include <algorithm>

#include "chain/chain.h"

namespace {

// The path where the chain of `path` ends, past every merge.
const RunPath& FinalPath(const RunPath& path) {
  const RunPath* p = &path;
  while (p->end == RunPath::End::Merged) p = p->into.get();
  return *p;
}

}  // namespace

int32_t PathTarget(const RunPath& path) {
  const RunPath& last = FinalPath(path);
  if (last.end == RunPath::End::Ring) return last.ringTarget;
  // A path that is still running or was abandoned has no target and gives 0.
  return last.end == RunPath::End::Target ? last.endTail.target : 0;
}

// A merged path counts one step more than lies between its own terms, the step onto the term it
// merged into. From index 0, a path of length 3 merged at term 4 of a path of length 6 whose tail
// has 2 steps gives 3 + 1 + 2 = 6.
uint64_t PathSteps(const RunPath& path, uint32_t index) {
  uint64_t steps = 0;
  for (const RunPath* p = &path;; p = p->into.get()) {
    if (p->end != RunPath::End::Merged) {
      steps += p->length - 1 - index;
      if (p->end == RunPath::End::Target) steps += p->endTail.steps;
      return steps;
    }
    steps += p->length - index;  // up to the term of the path merged into
    index = p->intoIndex;
  }
}

std::optional<uint64_t> PathStepsAsOneWorker(const RunPath& path, int32_t bound,
                                             const std::function<bool(int32_t)>& recorded) {
  const RunPath* p = &path;
  uint32_t index = 0;
  // Such a path followed no term itself, so step 0 is the other path's term.
  while (p->length == 0 && p->end == RunPath::End::Merged) {  // merged at its start number
    index = p->intoIndex;
    p = p->into.get();
  }
  Chain block;
  for (uint64_t step = 0;; ++step) {
    if (index >= p->terms.size()) return std::nullopt;
    const BigNumber& term = p->terms[index];
    ++block.chainCount;
    block.cells[block.chainCount] = term;
    // The ring test runs on full blocks and ahead of the record test, so a ring is counted where a
    // block ends and not at its first repeat.
    if (block.chainCount % ChainBlock == 0) {
      BigNumber ringMember;
      if (FindRing(block, ringMember)) return step;
      block.chainCount = 0;
    }
    int32_t value = 0;
    // Step 0 is the start itself, which must not end its own count.
    if (step > 0 && BigToInt32(term, value) && value <= bound && recorded(value)) return step;
    if (index + 1 < p->length) {
      ++index;
      continue;
    }
    switch (p->end) {
      case RunPath::End::Target: return step + p->endTail.steps;
      case RunPath::End::Merged:
        index = p->intoIndex;
        p = p->into.get();
        break;
      case RunPath::End::Ring: {
        // The last term repeats an earlier one: the chain goes on from the term after that.
        size_t earlier = p->terms.size() - 1;
        // Searches back from the last term: for 562, 284, 220, 284 it stops at index 1 and the
        // walk resumes at index 2 with 220, going round until a full block shows the ring or a
        // record is met.
        while (earlier > 0 && CompareBig(p->terms[--earlier], term) != BigEqual) {
        }
        // The search also stops at index 0 without a match, so the result is compared again.
        if (CompareBig(p->terms[earlier], term) != BigEqual) return std::nullopt;
        index = static_cast<uint32_t>(earlier + 1);
        break;
      }
      default: return std::nullopt;
    }
  }
}

RunPath::End PathFinalEnd(const RunPath& path, TailEnd& tailEnd) {
  const RunPath& last = FinalPath(path);
  tailEnd = last.endTail.end;
  return last.end;
}

void AppendPathMembers(const RunPath& path, uint32_t index, std::vector<int32_t>& out) {
  for (const RunPath* p = &path;; p = p->into.get()) {
    // Needs members sorted by index. INT32_MIN sorts before every value at the same index, so no
    // member at index itself is skipped.
    const auto first =
        std::lower_bound(p->members.begin(), p->members.end(), std::make_pair(index, INT32_MIN));
    for (auto m = first; m != p->members.end(); ++m) out.push_back(m->second);
    if (p->end != RunPath::End::Merged) return;
    index = p->intoIndex;
  }
}

std::optional<KnownTail> PathTailAt(const RunPath& path, uint32_t index, int32_t bound) {
  const int32_t target = PathTarget(path);
  uint32_t steps = 0;
  for (const RunPath* p = &path;; p = p->into.get()) {
    // Starts at the term itself, so a term already in the file gives 0 steps.
    for (size_t k = index; k < p->terms.size(); ++k) {
      if (TermInFile(p->terms[k], bound)) {
        return KnownTail{steps + static_cast<uint32_t>(k - index), target, TailEnd::RecordFound};
      }
    }
    if (p->terms.size() < p->length) return std::nullopt;  // the terms past the kept ones are unknown
    switch (p->end) {
      case RunPath::End::Target:
        return KnownTail{steps + (p->length - 1 - index) + p->endTail.steps, target, p->endTail.end};
      case RunPath::End::Merged:
        steps += p->length - index;
        index = p->intoIndex;
        break;
      default: return std::nullopt;  // a ring: where it is seen depends on the blocks
    }
  }
}

std::optional<KnownTail> PathEndTail(const RunPath& path, int32_t bound) {
  if (path.terms.size() < path.length) return std::nullopt;
  if (path.end == RunPath::End::Target) return path.endTail;
  if (path.end != RunPath::End::Merged) return std::nullopt;
  std::optional<KnownTail> tail = PathTailAt(*path.into, path.intoIndex, bound);
  // The last term is one step before the term merged into.
  if (tail) ++tail->steps;
  return tail;
}

PathTable::Shard& PathTable::ShardOf(const std::string& key) {
  return shards_[std::hash<std::string>{}(key) % ShardCount];
}

std::shared_ptr<RunPath> PathTable::MergeOrClaim(const BigNumber& term, const std::shared_ptr<RunPath>& path,
                                                 uint32_t index) {
  const std::string key = TermKey(term);
  Entry found;
  {
    Shard& shard = ShardOf(key);
    const std::lock_guard lock(shard.mutex);
    const auto [entry, added] = shard.terms.try_emplace(key, Entry{path, index});
    if (added || entry->second.path == path) return nullptr;
    // The copied shared pointer keeps the other path alive if its terms are released once the
    // shard lock is gone.
    found = entry->second;
  }
  // One lock covers both the cycle test and the link. Otherwise two workers merging into each
  // other could both pass the test and close a cycle that the walks would never leave.
  const std::lock_guard lock(endings_);
  // Merging into a path that (through its own merges) ends in this one would close a cycle:
  // a ring met by two workers. Then this worker follows the ring itself.
  for (const RunPath* p = found.path.get(); p != nullptr;) {
    if (p == path.get()) return nullptr;
    p = p->end == RunPath::End::Merged ? p->into.get() : nullptr;
  }
  path->end = RunPath::End::Merged;
  path->into = found.path;
  path->intoIndex = found.index;
  return found.path;
}

// The outcome must be stored before this call: a thread that sees the new end under the same lock
// then sees the outcome too.
void PathTable::End(RunPath& path, RunPath::End end) {
  const std::lock_guard lock(endings_);
  path.end = end;
}

bool PathTable::Settled(const RunPath& path) {
  const std::lock_guard lock(endings_);
  for (const RunPath* p = &path;; p = p->into.get()) {
    if (p->end == RunPath::End::Running) return false;
    if (p->end != RunPath::End::Merged) return true;
  }
}

// The caller must hold its own reference to the path, since erasing the last entry could otherwise
// destroy it while its terms are being read.
void PathTable::Release(const RunPath& path) {
  for (const BigNumber& term : path.terms) {
    const std::string key = TermKey(term);
    Shard& shard = ShardOf(key);
    const std::lock_guard lock(shard.mutex);
    const auto entry = shard.terms.find(key);
    // A term that another path claimed first stays registered for that path.
    if (entry != shard.terms.end() && entry->second.path.get() == &path) shard.terms.erase(entry);
  }
}

// Shards are locked one after another, so the sum is no snapshot while workers add or release
// terms.
size_t PathTable::Size() {
  size_t size = 0;
  for (Shard& shard : shards_) {
    const std::lock_guard lock(shard.mutex);
    size += shard.terms.size();
  }
  return size;
}
