// The r command: fills the record file with the target of every number, start number by
// start number, merging into chains whose numbers already have a record.
#include "chain/record_run.h"

#include <algorithm>
#include <string>

#include "bignum/big_number.h"
#include "chain/chain.h"
#include "chain/chain_commands.h"
#include "chain/known_tails.h"
#include "factor/factorise.h"
#include "platform/console.h"
#include "records/record_file.h"
#include "console/prompts.h"

int64_t currentNumber = 0;
std::vector<int32_t> memberList;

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
  void Keep(KnownTail tail) const {
    if (remembered) KeepKnownTails(terms, tail, upperBound);
  }
};

// Follows the chain of currentNumber until it ends with `target`, or the user stops the run.
ChainEnd FollowChain(int32_t& target) {
  static const BigNumber one = SmallBig(1);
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
      if (FindRing(ringMember)) {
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
        path.Keep({0, target, TailEnd::RecordFound});
        return ChainEnd::Target;
      }
      memberList.push_back(m);
    } else if (LookUpKnownTail(current, tail)) {
      // The same steps and the same end as when this tail was followed before.
      // At the end itself no step is taken, so the steps column is left as it is (after a
      // "Continue ? " it stays empty, as when the end is reached term by term).
      stepCount = static_cast<uint16_t>(stepCount + tail.steps);
      if (tail.steps > 0) ShowSteps(saved, stepCount);
      if (tail.end == TailEnd::EndPoint && stepCount == 0) ConsoleWrite(NoSteps);
      target = tail.target;
      path.Keep(tail);
      return ChainEnd::Target;
    }
    const uint16_t status = ChainStep(current, next);
    if (status == FactorFailed || status == StepTooLarge) {
      target = Unresolved;
      path.Keep({0, Unresolved, TailEnd::Unresolved});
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
      path.Keep({0, target, TailEnd::EndPoint});
      return ChainEnd::Target;
    }
    ++stepCount;
    current = next;
    ShowSteps(saved, stepCount);
  }
}

}  // namespace

void BuildRecords() { BuildRecordsFrom(0); }

void BuildRecordsFrom(int32_t lowestStart) {
  if (!OpenRecordFile()) return;
  currentNumber = std::max<int64_t>(recordFile.Read(), lowestStart);
  upperBound = recordFile.Read();
  ConsoleWriteLineEnd();
  memberList.reserve(2048);
  ForgetKnownTails();
  for (;; ++currentNumber) {
    memberList.clear();
    chain.chainCount = 0;
    while (currentNumber <= upperBound && IsProcessed(static_cast<int32_t>(currentNumber))) {
      ++currentNumber;
    }
    if (currentNumber > upperBound) {
      ConsoleWriteLine("End of file reached.");
      return;
    }
    int32_t target = Unresolved;
    if (FollowChain(target) == ChainEnd::Stopped) {
      StopRecordRun();
      return;
    }
    ConsoleWriteInt(target, 12);
    ConsoleWriteLineEnd();
    for (const int32_t member : memberList) WriteRecord(target, member);
  }
}

void StopRecordRun() {
  ConsoleWriteLineEnd();
  OpenRecordFile();
  recordFile.Write(static_cast<int32_t>(currentNumber - 1));
  recordFile.Write(upperBound);
  ConsoleWrite("Write text file? ");
  if (ReadYesNoKey() == 'Y') {
    ConsoleWrite("Enter filename: ");
    const std::string name = ConsoleReadLine(255);
    ConsoleWriteLine("Working ...");
    TextOutput listing;
    if (name.empty()) {
      listing.OpenConsole();
    } else {
      listing.CreateFile(name);
    }
    WriteTargetListing(listing);
    listing.Close();
  }
  CloseRecordFile();
}
