// The record-building run on several workers.
//
// Why the file is the one a single worker writes: the record of every number is a function of
// the number, the parameters, the effort and the records the file held when the run began -
// follow its chain to an end point, a ring, a term that cannot be factored or a number with
// one of those records. A chain that stops at a record written during the run gets the same
// value, because that record was made the same way from the same remaining chain. So records
// may be found in any order; what must match is which records are written by the time each
// start number is written, and which numbers get a run line. The workers only ever stop a
// chain earlier than one worker would at a record or known tail written before, or later at a
// term whose record one worker would have written already, and the chains are written in
// start-number order, skipping numbers written meanwhile: so after each start number the
// file holds exactly the records one worker leaves there.
#include "chain/parallel_run.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "chain/chain.h"
#include "chain/known_tails.h"
#include "chain/run_paths.h"
#include "console/prompts.h"
#include "platform/console.h"
#include "platform/runtime_error.h"
#include "platform/threads.h"
#include "records/record_file.h"
#include "records/records_ahead.h"

std::string RunProgressText(const RunProgress& progress) {
  std::string text = "Record run: " + std::to_string(progress.done) + " numbers done, " +
                     std::to_string(std::llround(progress.rate)) + " a second";
  if (progress.slowestStart > 0) text += ", slowest worker at " + std::to_string(progress.slowestStart);
  return text;
}

namespace {

// Start numbers handed out ahead of the lowest one not yet written: enough to keep every
// worker busy while one chain holds up the writing, few enough that the chains waiting to be
// written stay small.
constexpr int64_t Window = 1 << 16;
// Workers that wait for the window are woken when it has moved this far (or reaches the end):
// one wake-up for a batch of start numbers, not one for each.
constexpr int64_t WakeBatch = 1 << 10;
// A chain this long is a ring too long for the ring test: its terms are no longer kept.
constexpr size_t MaxKeptTerms = 100000;
constexpr std::string_view NoSteps = "         ";
constexpr auto CoordinatorTick = std::chrono::milliseconds(50);
constexpr auto ProgressDelay = std::chrono::seconds(1);
constexpr auto ProgressEvery = std::chrono::milliseconds(250);

int32_t EndPointTarget(const BigNumber& n) {
  int32_t value = 0;
  return BigToInt32(n, value) ? value : 1;
}

// Which numbers of the file have a record: a bit each (256 MB for the largest file), set as the
// records are written; a record's value is read from the file when needed.
class RecordedSet {
 public:
  explicit RecordedSet(size_t count) : words_(std::make_unique<std::atomic<uint64_t>[]>(count / 64 + 1)) {}
  // Acquire: a record seen here is on disk, readable from any thread.
  bool Has(int64_t n) const { return (words_[n >> 6].load(std::memory_order_acquire) >> (n & 63) & 1) != 0; }
  void Add(int64_t n) { words_[n >> 6].fetch_or(uint64_t{1} << (n & 63), std::memory_order_release); }
  // The lowest number in from..end-1 without a record, or `end`: a word of the set at a step.
  int64_t NextWithout(int64_t from, int64_t end) const {
    for (int64_t n = from; n < end; n = (n | 63) + 1) {
      const uint64_t without = ~words_[n >> 6].load(std::memory_order_acquire) >> (n & 63);
      if (without != 0) return std::min(end, n + std::countr_zero(without));
    }
    return end;
  }

 private:
  std::unique_ptr<std::atomic<uint64_t>[]> words_;
};

class ParallelRun {
 public:
  ParallelRun(int64_t first, unsigned workers, const FactorControl& control)
      : first_(first),
        bound_(upperBound),
        control_(control),
        recorded_(static_cast<size_t>(upperBound) + 1),
        workerStart_(workers) {
    LoadRecords();
    for (auto& start : workerStart_) start.store(0);
    slots_.resize(Window);
    nextStart_ = first;
    commitPoint_ = first;
  }
  // Stops and joins the workers, whatever ended the run.
  ~ParallelRun() {
    StopWorkers();
    if (progressShown_) ClearProgress();
  }

  ParallelRunEnd Run(int64_t& stoppedAt);

 private:
  enum State { Running, Paused, Stopped };
  struct Slot {
    bool taken = false;
    std::shared_ptr<RunPath> path;
  };

  void LoadRecords();
  void StopWorkers();
  // The workers' side.
  void Worker(unsigned id);
  void Follow(const std::shared_ptr<RunPath>& path, Chain& chain, Factorisation& factorisation,
              const FactorControl& control);
  bool WaitWhilePaused();  // true when the run is stopped
  void Ended(const std::shared_ptr<RunPath>& path, RunPath::End end);
  // The calling thread's side.
  bool AskToContinue();
  bool EscContinues(int64_t n);
  void Commit(const std::shared_ptr<RunPath>& written);
  void Forget(RunPath& path);
  void ForgetLater(std::shared_ptr<RunPath> path);
  void ForgetDiscarded();
  void ReportProgress(int64_t current);
  void TakeEnded(int64_t next);
  void WriteAhead(int64_t next);
  void CompactAhead();
  void Advance(int64_t next, bool discard);
  bool WindowWakeDue(int64_t least) const;

  const int64_t first_;
  const int32_t bound_;
  const FactorControl control_;

  // Which numbers have a record, read at the start and kept as records are written.
  RecordedSet recorded_;
  PathTable paths_;
  // Four times one worker's (some 400 MB at most): the long runs the workers make meet more
  // open families than one worker's table keeps.
  KnownTails tails_{KnownTails::DefaultCapacity * 4};

  std::atomic<int> state_{Running};
  std::mutex mutex_;  // guards slots_, nextStart_, commitPoint_, windowWaiters_, toForget_, failure_
  std::condition_variable workCv_;   // workers: the window moved, the run resumed or stopped
  std::condition_variable endedCv_;  // the calling thread: a path ended
  std::vector<Slot> slots_;          // start number n in slot n % Window
  int64_t nextStart_;
  int64_t commitPoint_;
  int windowWaiters_ = 0;  // workers waiting for the window to move
  // Written chains whose tails are to be kept and terms forgotten, by the next free worker.
  std::vector<std::shared_ptr<RunPath>> toForget_;
  std::exception_ptr failure_;
  std::vector<std::atomic<int64_t>> workerStart_;
  std::vector<SmallThread> threads_;

  std::vector<std::shared_ptr<RunPath>> discarded_;  // chains of numbers written meanwhile
  // Paths that ended, for the side file: handed over by the workers (under mutex_), then kept
  // by the calling thread until they are settled, written ahead, or passed by the writing.
  std::vector<std::shared_ptr<RunPath>> ended_;
  std::vector<std::shared_ptr<RunPath>> unsettled_;
  std::vector<std::shared_ptr<RunPath>> writtenAhead_;  // not yet passed by the writing
  RecordsAhead ahead_;
  uint64_t nextCompaction_ = uint64_t{1} << 20;  // entries at which the side file is compacted
  std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastProgress_ = began_;
  bool progressShown_ = false;
};

void ParallelRun::LoadRecords() {
  const size_t count = static_cast<size_t>(bound_) + 1;
  std::vector<int32_t> block(1 << 16);
  recordFile.Seek(0);
  for (size_t k = 0; k < count;) {
    const size_t n = std::min(block.size(), count - k);
    recordFile.ReadBlock(block.data(), n);
    for (size_t i = 0; i < n; ++i) {
      if (block[i] >= 0) recorded_.Add(static_cast<int64_t>(k + i));
    }
    k += n;
  }
}

void ParallelRun::StopWorkers() {
  {
    const std::lock_guard lock(mutex_);
    state_ = Stopped;
  }
  workCv_.notify_all();
  for (SmallThread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

bool ParallelRun::WaitWhilePaused() {
  if (state_.load(std::memory_order_relaxed) == Running) return false;
  std::unique_lock lock(mutex_);
  workCv_.wait(lock, [this] { return state_ != Paused; });
  return state_ == Stopped;
}

void ParallelRun::Ended(const std::shared_ptr<RunPath>& path, RunPath::End end) {
  if (end != RunPath::End::Merged) paths_.End(*path, end);
  {
    const std::lock_guard lock(mutex_);  // also so that the calling thread cannot miss the wake-up
    if (end != RunPath::End::Abandoned) ended_.push_back(path);
  }
  endedCv_.notify_all();
}

void ParallelRun::Worker(unsigned id) {
  try {
    Chain chain;
    Factorisation factorisation;
    FactorControl control = control_;
    control.threads = 1;
    control.progress = nullptr;
    control.poll = [this] { return WaitWhilePaused(); };
    for (;;) {
      std::shared_ptr<RunPath> path;
      std::shared_ptr<RunPath> written;
      {
        std::unique_lock lock(mutex_);
        for (;;) {
          if (state_ == Stopped) return;
          if (state_ == Paused) {
            workCv_.wait(lock);
            continue;
          }
          if (!toForget_.empty()) {
            written = std::move(toForget_.back());
            toForget_.pop_back();
            break;
          }
          // Numbers with a record are passed over in one step, as many as the window holds.
          const int64_t limit = std::min<int64_t>(commitPoint_ + Window, int64_t{bound_} + 1);
          nextStart_ = recorded_.NextWithout(nextStart_, limit);
          if (nextStart_ > bound_) return;
          if (nextStart_ < limit) {
            const int64_t n = nextStart_++;
            path = std::make_shared<RunPath>(n);
            slots_[n % Window] = {true, path};
            break;
          }
          ++windowWaiters_;
          workCv_.wait(lock);
          --windowWaiters_;
        }
      }
      if (written) {
        Forget(*written);
        continue;
      }
      workerStart_[id].store(path->start);
      Follow(path, chain, factorisation, control);
      workerStart_[id].store(0);
      if (path->end == RunPath::End::Abandoned) return;
    }
  } catch (...) {
    {
      const std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      state_ = Stopped;
    }
    workCv_.notify_all();
    endedCv_.notify_all();
  }
}

// The chain of path->start, term by term as one worker follows it, until it ends or merges.
void ParallelRun::Follow(const std::shared_ptr<RunPath>& path, Chain& chain, Factorisation& factorisation,
                         const FactorControl& control) {
  static const BigNumber one = SmallBig(1);
  RunPath& p = *path;
  BigNumber current = SmallBig(static_cast<uint64_t>(p.start));
  BigNumber next;
  BigNumber ringMember;
  chain.chainCount = 0;
  auto addTerm = [&p](const BigNumber& term) {
    if (p.terms.size() < MaxKeptTerms) p.terms.push_back(term);
    ++p.length;
  };
  for (uint32_t index = 0;; ++index) {
    ++chain.chainCount;
    chain.cells[chain.chainCount] = current;
    if (chain.chainCount % ChainBlock == 0) {
      if (FindRing(chain, ringMember)) {
        p.ringTarget = EndPointTarget(ringMember);
        addTerm(current);  // the term that closed the ring, met before
        return Ended(path, RunPath::End::Ring);
      }
      chain.chainCount = 0;
    }
    if (WaitWhilePaused()) return Ended(path, RunPath::End::Abandoned);
    int32_t m = 0;
    const bool inFile = BigToInt32(current, m) && m <= bound_;
    if (inFile) {
      if (recorded_.Has(m)) {
        addTerm(current);
        p.endTail = {0, ReadRecordAt(m), TailEnd::RecordFound};
        return Ended(path, RunPath::End::Target);
      }
    } else {
      KnownTail tail;
      if (tails_.LookUp(current, tail)) {
        addTerm(current);
        p.endTail = tail;
        return Ended(path, RunPath::End::Target);
      }
    }
    if (p.terms.size() == p.length && p.terms.size() < MaxKeptTerms) {
      if (paths_.MergeOrClaim(current, path, index)) return Ended(path, RunPath::End::Merged);
    }
    addTerm(current);
    if (inFile) p.members.emplace_back(index, m);
    const uint16_t status = ChainStep(current, next, factorisation, control);
    if (status == FactorInterrupted) return Ended(path, RunPath::End::Abandoned);
    if (status != FactorComplete) {  // the search gave up, or the next term does not fit
      p.endTail = {0, Unresolved, TailEnd::Unresolved};
      return Ended(path, RunPath::End::Target);
    }
    if (CompareBig(next, one) == BigEqual || CompareBig(next, current) == BigEqual) {
      p.endTail = {0, EndPointTarget(current), TailEnd::EndPoint};
      return Ended(path, RunPath::End::Target);
    }
    current = next;
  }
}

bool ParallelRun::AskToContinue() {
  {
    const std::lock_guard lock(mutex_);
    if (state_ == Running) state_ = Paused;
  }
  ConsoleWriteLineEnd();
  ConsoleWrite("Continue ? ");
  const bool yes = ReadYesNoKey() == 'Y';
  if (yes) {
    {
      const std::lock_guard lock(mutex_);
      if (state_ == Paused) state_ = Running;
    }
    workCv_.notify_all();
  }
  return yes;
}

// After an Esc, as between two terms of one worker's run: false (workers stopped) after N.
bool ParallelRun::EscContinues(int64_t n) {
  if (!EscPressed()) return true;
  if (!AskToContinue()) {
    StopWorkers();
    return false;
  }
  ConsoleWriteInt(n, 8);
  return true;
}

void ParallelRun::Commit(const std::shared_ptr<RunPath>& written) {
  RunPath& path = *written;
  const int32_t target = PathTarget(path);
  // Counted as one worker counts them, in 16 bits: the file holds the records it would have
  // found by now.
  const std::optional<uint64_t> oneWorker =
      PathStepsAsOneWorker(path, bound_, [this](int32_t m) { return recorded_.Has(m); });
  const uint16_t steps = static_cast<uint16_t>(oneWorker ? *oneWorker : PathSteps(path, 0));
  TailEnd tailEnd = TailEnd::Unresolved;
  const RunPath::End end = PathFinalEnd(path, tailEnd);
  if (steps > 0) {
    ConsoleWriteInt(steps, 9);
  } else if (end == RunPath::End::Target && tailEnd == TailEnd::EndPoint) {
    ConsoleWrite(NoSteps);
  }
  ConsoleWriteInt(target, 12);
  ConsoleWriteLineEnd();
  std::vector<int32_t> members;
  AppendPathMembers(path, 0, members);
  for (const int32_t m : members) {
    WriteRecord(target, m);
    recorded_.Add(m);
  }
  ForgetLater(written);
}

// Keeps the tails of a path whose records are written, and drops its terms from the table.
void ParallelRun::Forget(RunPath& path) {
  if (const std::optional<KnownTail> tail = PathEndTail(path, bound_)) {
    tails_.Keep(path.terms, *tail, bound_);
  }
  paths_.Release(path);
}

void ParallelRun::ForgetLater(std::shared_ptr<RunPath> path) {
  {
    const std::lock_guard lock(mutex_);
    toForget_.push_back(std::move(path));
  }
  workCv_.notify_one();
}

void ParallelRun::ForgetDiscarded() {
  auto settled = [this](const std::shared_ptr<RunPath>& path) {
    if (!paths_.Settled(*path)) return false;
    if (path->end != RunPath::End::Abandoned) ForgetLater(path);
    return true;
  };
  discarded_.erase(std::remove_if(discarded_.begin(), discarded_.end(), settled), discarded_.end());
}

void ParallelRun::ReportProgress(int64_t current) {
  const auto now = std::chrono::steady_clock::now();
  if (now - began_ < ProgressDelay || now - lastProgress_ < ProgressEvery) return;
  lastProgress_ = now;
  progressShown_ = true;
  RunProgress progress{current - first_, 0.0, 0};
  const double seconds = std::chrono::duration<double>(now - began_).count();
  if (seconds > 0) progress.rate = static_cast<double>(progress.done) / seconds;
  for (const auto& start : workerStart_) {
    const int64_t s = start.load(std::memory_order_relaxed);
    if (s != 0 && (progress.slowestStart == 0 || s < progress.slowestStart)) progress.slowestStart = s;
  }
  ShowProgress(RunProgressText(progress));
}

// Takes over the paths the workers ended; those of start numbers below `next` are written.
void ParallelRun::TakeEnded(int64_t next) {
  {
    const std::lock_guard lock(mutex_);
    unsettled_.insert(unsettled_.end(), ended_.begin(), ended_.end());
    ended_.clear();
  }
  const auto passed = [next](const std::shared_ptr<RunPath>& p) { return p->start < next; };
  std::erase_if(unsettled_, passed);
  std::erase_if(writtenAhead_, passed);
}

// While the writing waits for the chain of `next`: the records of every chain settled beyond
// it go to the side file, so that a kill loses only the chains in flight.
void ParallelRun::WriteAhead(int64_t next) {
  if (!ahead_.Kept()) return;  // none, or given up on a full disk
  TakeEnded(next);
  AheadRecords records;
  std::vector<int32_t> members;
  std::erase_if(unsettled_, [&](const std::shared_ptr<RunPath>& p) {
    if (p->start == next || !paths_.Settled(*p)) return false;
    const int32_t target = PathTarget(*p);
    members.clear();
    AppendPathMembers(*p, 0, members);
    for (const int32_t m : members) records.emplace_back(m, target);
    writtenAhead_.push_back(p);
    return true;
  });
  ahead_.Append(records);
  CompactAhead();
}

// Keeps the side file to about twice the records it must hold: the records of chains the
// writing has passed are dropped by writing the others afresh.
void ParallelRun::CompactAhead() {
  if (ahead_.Entries() < nextCompaction_) return;
  AheadRecords records;
  std::vector<int32_t> members;
  for (const std::shared_ptr<RunPath>& p : writtenAhead_) {
    const int32_t target = PathTarget(*p);
    members.clear();
    AppendPathMembers(*p, 0, members);
    for (const int32_t m : members) records.emplace_back(m, target);
  }
  if (records.size() * 2 < ahead_.Entries()) ahead_.Rewrite(records);
  // The next look when the file has grown as much again.
  nextCompaction_ = std::max<uint64_t>(nextCompaction_, 2 * ahead_.Entries());
}

// Frees the slots of the start numbers below `next` and moves the window on; with `discard`,
// their paths (of numbers written meanwhile) are let go once settled.
void ParallelRun::Advance(int64_t next, bool discard) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    for (int64_t n = commitPoint_; n < std::min(next, nextStart_); ++n) {
      Slot& slot = slots_[n % Window];
      if (discard && slot.path) discarded_.push_back(std::move(slot.path));
      slot = {};
    }
    commitPoint_ = next;
    wake = WindowWakeDue(WakeBatch);
  }
  if (wake) workCv_.notify_all();
}

// Under mutex_: whether workers wait for the window and it has room for `least` start numbers,
// or for all that are left.
bool ParallelRun::WindowWakeDue(int64_t least) const {
  if (windowWaiters_ == 0) return false;
  const int64_t left = int64_t{bound_} + 1 - nextStart_;
  const int64_t room = std::min(commitPoint_ + Window, int64_t{bound_} + 1) - nextStart_;
  return room > 0 && room >= std::min(least, left);
}

ParallelRunEnd ParallelRun::Run(int64_t& stoppedAt) {
  ahead_.Begin(bound_);
  try {
    for (unsigned id = 0; id < workerStart_.size(); ++id) {
      threads_.emplace_back([this, id] { Worker(id); });
    }
  } catch (const std::system_error&) {
    // Workers take start numbers from one counter, so those that started carry the run; with
    // none, it ends as out of memory.
    if (threads_.empty()) Fail(ErrorOutOfMemory);
  }
  int64_t nextTakeEnded = first_;
  for (int64_t n = first_;; ++n) {
    ForgetDiscarded();
    ReportProgress(n);
    if (n > bound_) {
      StopWorkers();
      ahead_.Remove();  // every record it held is in the file
      return ParallelRunEnd::EndOfFile;
    }
    // Bounded: the paths ended meanwhile that the writing has passed are let go.
    if (n >= nextTakeEnded) {
      TakeEnded(n);
      nextTakeEnded = n + 4096;
    }
    if (recorded_.Has(n)) {
      // Every number up to the next one without a record is passed over at once: written
      // before the run or meanwhile, by this thread alone, so no record can appear among them.
      const int64_t next = recorded_.NextWithout(n, int64_t{bound_} + 1);
      Advance(next, true);
      n = next - 1;
      continue;
    }
    ConsoleWriteInt(n, 8);
    if (!EscContinues(n)) {
      stoppedAt = n;
      ahead_.Remove();  // a stop leaves the file as one worker leaves it
      return ParallelRunEnd::Stopped;
    }
    std::shared_ptr<RunPath> path;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        // Workers idle for want of room carry on while this thread waits.
        if (WindowWakeDue(1)) workCv_.notify_all();
        const bool ready = endedCv_.wait_for(lock, CoordinatorTick, [&] {
          if (failure_) return true;
          const Slot& slot = slots_[n % Window];
          return slot.taken && paths_.Settled(*slot.path);
        });
        if (failure_) std::rethrow_exception(failure_);
        if (ready) {
          path = slots_[n % Window].path;
          break;
        }
      }
      ReportProgress(n);
      WriteAhead(n);
      if (!EscContinues(n)) {
        stoppedAt = n;
        ahead_.Remove();  // a stop leaves the file as one worker leaves it
        return ParallelRunEnd::Stopped;
      }
    }
    Commit(path);
    Advance(n + 1, false);
  }
}

}  // namespace

ParallelRunEnd RunRecordsInParallel(int64_t first, unsigned workers, const FactorControl& control,
                                    int64_t& stoppedAt) {
  ParallelRun run(first, workers, control);
  return run.Run(stoppedAt);
}
