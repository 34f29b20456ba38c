// The r command: fills the record file with the target of every number, start number by
// start number, merging into chains whose numbers already have a record.
#include "chain/record_run.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bignum/big_number.h"
#include "chain/chain.h"
#include "chain/chain_commands.h"
#include "chain/known_tails.h"
#include "chain/nfs_settings.h"
#include "chain/parallel_run.h"
#include "console/parameters.h"
#include "console/prompts.h"
#include "factor/factorise.h"
#include "platform/console.h"
#include "records/record_file.h"
#include "records/records_ahead.h"
#include "records/report_dialogue.h"

namespace {

constexpr std::string_view NoSteps = "         ";  // the steps column of a prime start number

struct SavedCursor {
  int row;
  int column;
};

SavedCursor SaveCursor() { return {CursorRow(), CursorColumn()}; }

void ShowSteps(const SavedCursor& at, uint16_t steps) {
  SetCursor(at.row, at.column);
  ConsoleWriteInt(steps, 9);
}

// The target of an end point: its value when it fits a signed 32-bit number, else 1.
int32_t EndPointTarget(const BigNumber& n) {
  int32_t value = 0;
  return BigToInt32(n, value) ? value : 1;
}

enum class ChainEnd { Target, Stopped };

// The terms of the chain being followed, for the known tails; a chain that runs on and on (a
// ring too long for the ring test) stops being remembered.
constexpr size_t MaxRememberedTerms = 100000;

struct ChainPath {
  std::vector<BigNumber> terms;
  bool remembered = true;

  void Add(const BigNumber& term) {
    if (!remembered) return;
    if (terms.size() == MaxRememberedTerms) {
      remembered = false;
      terms.clear();
      return;
    }
    terms.push_back(term);
  }
  void Keep(KnownTails& knownTails, KnownTail tail) const {
    if (remembered) knownTails.Keep(terms, tail, upperBound);
  }
};

// One record-building run over the bound record file: the start number, the members of its
// chain, the block of recent terms, and the tails known so far.
class RecordRun {
 public:
  explicit RecordRun(const std::function<bool()>& searchPoll) {
    control_ = RecordRunFactorControl();
    control_.poll = searchPoll;
  }
  // Takes no start number below `lowestStart`.
  void Run(int32_t lowestStart);

 private:
  ChainEnd FollowChain(int32_t& target);

  // 64-bit so that the run never overflows at the top of the signed 32-bit range; it always
  // holds a signed 32-bit value when records are written.
  int64_t currentNumber_ = 0;
  // The numbers whose records receive the current chain's target, in the order met, with
  // repeats.
  std::vector<int32_t> memberList_;
  Chain chain_;
  Factorisation factorisation_;
  FactorControl control_;
  NfsSettings nfs_;  // the number field sieve's jobs live beside the record file
  KnownTails knownTails_;
};

// Follows the chain of currentNumber_ until it ends with `target`, or the user stops the run.
ChainEnd RecordRun::FollowChain(int32_t& target) {
  static const BigNumber one = SmallBig(1);
  const int64_t currentNumber = currentNumber_;
  Chain& chain = chain_;
  BigNumber current = SmallBig(static_cast<uint64_t>(currentNumber));
  BigNumber next = current;
  BigNumber ringMember;
  uint16_t stepCount = 0;
  ChainPath path;
  KnownTail tail;
  ConsoleWriteInt(currentNumber, 8);
  SavedCursor saved = SaveCursor();
  for (;;) {
    ++chain.chainCount;
    chain.cells[chain.chainCount] = current;
    path.Add(current);
    if (chain.chainCount % ChainBlock == 0) {
      if (FindRing(chain, ringMember)) {
        target = EndPointTarget(ringMember);
        return ChainEnd::Target;
      }
      chain.chainCount = 0;
      recordFile.Close();
      OpenRecordFile();
    }
    if (EscPressed()) {
      ConsoleWriteLineEnd();
      ConsoleWrite("Continue ? ");
      if (ReadYesNoKey() == 'N') return ChainEnd::Stopped;
      ConsoleWriteInt(currentNumber, 8);
      saved = SaveCursor();
    }
    int32_t m = 0;
    if (BigToInt32(current, m) && m <= upperBound) {
      if (IsProcessed(m)) {
        ShowSteps(saved, stepCount);
        ReadRecord(target, m);
        path.Keep(knownTails_, {0, target, TailEnd::RecordFound});
        return ChainEnd::Target;
      }
      memberList_.push_back(m);
    } else if (knownTails_.LookUp(current, tail)) {
      // The same steps and the same end as when this tail was followed before.
      // At the end itself no step is taken, so the steps column is left as it is (after a
      // "Continue ? " it stays empty, as when the end is reached term by term).
      stepCount = static_cast<uint16_t>(stepCount + tail.steps);
      if (tail.steps > 0) ShowSteps(saved, stepCount);
      if (tail.end == TailEnd::EndPoint && stepCount == 0) ConsoleWrite(NoSteps);
      target = tail.target;
      path.Keep(knownTails_, tail);
      return ChainEnd::Target;
    }
    const uint16_t status = ChainStep(current, next, factorisation_, control_);
    if (status == FactorFailed || status == StepTooLarge) {
      target = Unresolved;
      path.Keep(knownTails_, {0, Unresolved, TailEnd::Unresolved});
      return ChainEnd::Target;
    }
    if (status == FactorInterrupted) {
      ConsoleWriteLineEnd();
      ConsoleWrite("Continue with next number? ");
      if (ReadYesNoKey() == 'N') return ChainEnd::Stopped;
      ConsoleWriteInt(currentNumber, 8);
      ConsoleWrite(NoSteps);
      target = Unresolved;
      return ChainEnd::Target;
    }
    if (CompareBig(next, one) == BigEqual || CompareBig(next, current) == BigEqual) {
      target = EndPointTarget(current);
      if (stepCount == 0) ConsoleWrite(NoSteps);
      path.Keep(knownTails_, {0, target, TailEnd::EndPoint});
      return ChainEnd::Target;
    }
    ++stepCount;
    current = next;
    ShowSteps(saved, stepCount);
  }
}

void RecordRun::Run(int32_t lowestStart) {
  RecordFileWriter writer;  // held to the end of the run, through its reopenings and its stop
  if (!OpenRecordFileToWrite(writer)) return;
  nfs_ = RunNfsSettings(FolderOfFile(BoundRecordFileName()));
  // Shards in one folder meet the same families, and so the same jobs.
  nfs_.waitForHeldJob = true;
  control_.nfs = &nfs_;
  // The chains a killed many-worker run had finished beyond the last one it wrote.
  if (TakeInRecordsAhead() > 0) recordFile.Seek(0);
  int64_t& currentNumber = currentNumber_;
  currentNumber = std::max<int64_t>(recordFile.Read(), lowestStart);
  upperBound = recordFile.Read();
  ConsoleWriteLineEnd();
  if (runSettings.threads > 1 && currentNumber >= 0 && upperBound >= 1) {
    int64_t stoppedAt = 0;
    if (RunRecordsInParallel(currentNumber, runSettings.threads, control_, stoppedAt) ==
        ParallelRunEnd::Stopped) {
      StopRecordRun(static_cast<int32_t>(stoppedAt - 1));
    } else {
      ConsoleWriteLine("End of file reached.");
    }
    return;
  }
  memberList_.reserve(2048);
  for (;; ++currentNumber) {
    memberList_.clear();
    chain_.chainCount = 0;
    currentNumber = NextNotProcessed(currentNumber, upperBound);
    if (currentNumber > upperBound) {
      ConsoleWriteLine("End of file reached.");
      return;
    }
    int32_t target = Unresolved;
    if (FollowChain(target) == ChainEnd::Stopped) {
      StopRecordRun(static_cast<int32_t>(currentNumber - 1));
      return;
    }
    ConsoleWriteInt(target, 12);
    ConsoleWriteLineEnd();
    for (const int32_t member : memberList_) WriteRecord(target, member);
  }
}

}  // namespace

FactorControl RecordRunFactorControl() {
  FactorControl control;
  control.settings = FactoringSettings();
  control.threads = runSettings.threads;
  control.effortDigits = runSettings.effortDigits;  // an unattended run never stalls on one term
  // The second look: terms below --resolve-below digits get every method, so a family that
  // stays below that size is resolved; rho alone (--effort 0) stays as the parameters set it.
  control.everyMethodBelowDigits = runSettings.effortDigits > 0 ? runSettings.resolveBelowDigits : 0;
  return control;
}

void BuildRecords() {
  KeyboardPoll keyboard;
  BuildRecords([&keyboard] { return keyboard(); });
}

void BuildRecords(const std::function<bool()>& searchPoll) {
  // The run's state is large (the known tails grow to many megabytes): on the heap.
  const auto run = std::make_unique<RecordRun>(searchPoll);
  run->Run(0);
}

void BuildRecordsFrom(int32_t lowestStart) {
  KeyboardPoll keyboard;
  const auto run = std::make_unique<RecordRun>([&keyboard] { return keyboard(); });
  run->Run(lowestStart);
}

void StopRecordRun(int32_t lastProcessed) {
  ConsoleWriteLineEnd();
  OpenRecordFile();
  recordFile.Write(lastProcessed);
  recordFile.Write(upperBound);
  ConsoleWrite("Write text file? ");
  if (ReadYesNoKey() == 'Y') {
    const std::string name = AskListingName();
    ConsoleWriteLine("Working ...");
    TextOutput listing;
    if (name.empty()) {
      listing.OpenConsole();
    } else {
      listing.CreateReport(name);
    }
    WriteTargetListing(listing);
    listing.Close();
  }
  CloseRecordFile();
}
