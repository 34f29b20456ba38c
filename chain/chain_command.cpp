// The a command: follows one chain on screen and, on request, into a chain file that a later
// run with the same start number continues from its last line.
#include <functional>
#include <string>

#include "bignum/decimal.h"
#include "chain/chain.h"
#include "chain/chain_commands.h"
#include "chain/nfs_settings.h"
#include "console/console_primitives.h"
#include "console/parameters.h"
#include "console/progress_line.h"
#include "console/prompts.h"
#include "console/typed_number.h"
#include "factor/factorise.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/key_codes.h"
#include "platform/number_fields.h"
#include "records/record_file.h"

std::string ReadDigitString(size_t capacity) {
  std::string digits;
  for (;;) {
    const char key = static_cast<char>(ReadKeyFromSet(KeySet("009") + static_cast<char>(KeyEnter), KeySet()));
    ConsoleWrite(std::string_view(&key, 1));
    if (key == KeyEnter) break;
    if (digits.size() < capacity) digits.push_back(key);
  }
  ConsoleWriteLineEnd();
  while (!digits.empty() && CharPosFrom(digits, '0', 1) == 1) digits.erase(0, 1);
  return digits;
}

namespace {

// A term head "IIII. TERM = ...": the index before the first dot, the term between ". " and
// the next blank. False for a line that holds none (an empty line, a finished chain's end).
bool ParseTermHead(const std::string& line, uint16_t& index, std::string& termText) {
  const size_t dot = line.find('.');
  if (dot == std::string::npos || dot + 1 >= line.size() || line[dot + 1] != ' ') return false;
  const size_t blank = line.find(' ', dot + 2);
  if (blank == std::string::npos) return false;
  const std::string term = line.substr(dot + 2, blank - dot - 2);
  if (term.empty() || term.find_first_not_of("0123456789") != std::string::npos) return false;
  int32_t value = 0;
  if (!ParseNumberText(line.substr(0, dot), value)) return false;
  index = static_cast<uint16_t>(value);
  termText = term;
  return true;
}

// The factor text of a term line, after its " = " (empty for an unfinished line).
std::string FactorTextOf(const std::string& line) {
  const size_t equals = line.find(" = ", line.find('.'));
  return equals == std::string::npos ? std::string() : line.substr(equals + 3);
}

// What an existing chain file holds: the term of its first term line (whose chain it is) and
// the head of its last line (where a continuation starts), with the factors listed for that
// term (on the last line, or on the line before it that the last line takes up again).
struct ChainFileEnds {
  std::string firstTerm;  // empty: no term line at all
  bool continuable = false;
  uint16_t lastIndex = 0;
  std::string lastTerm;
  std::string lastFactors;
  bool endsInLine = false;  // the last byte is no line end: a process killed during a head
};

// Far more than a term line needs (a term below 2^4096 and its factors take a few thousand
// characters); a longer line is no term line.
constexpr size_t LongestTermLine = size_t{1} << 16;

ChainFileEnds ReadChainFileEnds(const std::string& name) {
  ChainFileEnds ends;
  TextInput input;
  input.Open(name);
  std::string line;
  std::string last;
  std::string term;     // the term of the latest term line
  std::string factors;  // what the lines of that term list
  uint16_t index = 0;
  // Whole lines: a term near the limit with its factors is longer than 255 characters.
  while (input.ReadLineUpTo(line, LongestTermLine)) {
    if (ends.firstTerm.empty()) ParseTermHead(line, index, ends.firstTerm);
    std::string lineTerm;
    if (ParseTermHead(line, index, lineTerm)) {
      // An unfinished line that takes up the term of the line before knows no less than it.
      const std::string listed = FactorTextOf(line);
      if (lineTerm != term || !listed.empty()) factors = listed;
      term = lineTerm;
    }
    last = line;
  }
  input.Close();
  ends.continuable = ParseTermHead(last, ends.lastIndex, ends.lastTerm);
  if (ends.continuable) ends.lastFactors = factors;
  ends.endsInLine = !LastByteIsLineEnd(name);
  return ends;
}

// What the chain file lists for the term it is continued from, when it checks: all its
// primes, or the primes known so far (a composite part left out). Anything else is passed
// over, and the term is factored as if nothing were listed.
struct ListedStart {
  bool given = false;
  bool complete = false;
  TermFactors factors;
};

ListedStart CheckedListing(const BigNumber& term, const std::string& text) {
  ListedStart start;
  if (text.empty() || !ParseTermFactors(text, start.factors)) return start;
  const FactorsCheck check = CheckTermFactors(term, start.factors);
  start.given = check == FactorsCheck::Complete || check == FactorsCheck::Known;
  start.complete = check == FactorsCheck::Complete;
  return start;
}

// The value of a term text read from a chain file. No chain term is below 2: 1 is never
// printed, 0 has no factorisation.
bool IsChainTerm(const std::string& text, BigNumber& term) {
  static const BigNumber two = SmallBig(2);
  return !text.empty() && DecimalToBig(text, term) && CompareBig(term, two) != BigSmaller;
}

enum class ChainFileChoice { Write, ScreenOnly, Menu };

// Opens the chain file `name` of the start number `current`: a new file, or an existing one
// whose chain is this number's, continued from its last line (`current` and `termIndex` taken
// from there with what it lists of that term's factors, and in `separator` the empty line that
// goes before the first head). Any other file is left as it is. A file written is held in
// `lock` from before its last line is read: another run continuing it from the same line
// would write the chain into it twice, interleaved.
ChainFileChoice OpenChainFile(const std::string& name, WriterLock& lock, TextOutput& chainFile,
                              BigNumber& current, uint16_t& termIndex, std::string& separator,
                              ListedStart& listed) {
  if (IsRecordFile(name)) {
    ConsoleWriteLine("Chain file " + name + " is the record file; not written.");
    return ChainFileChoice::ScreenOnly;
  }
  // Made here, exclusively: of two runs that find no file, one makes it and the other
  // finds it made.
  if (!FileExists(name) && lock.Take(name, WriterLock::CreateNew) == WriterLock::Taken) {
    chainFile.CreateFile(name);
    return ChainFileChoice::Write;
  }
  // A device or a pipe would be read without end.
  if (!IsRegularFile(name)) {
    ConsoleWriteLine("Chain file " + name + " is not a regular file.");
    return ChainFileChoice::Menu;
  }
  if (lock.Take(name) == WriterLock::InUse) {
    ConsoleWriteLine("Chain file " + name + " is in use by another run.");
    return ChainFileChoice::Menu;
  }
  const ChainFileEnds ends = ReadChainFileEnds(name);
  // Two start numbers with the same first eight digits share a name, not a chain.
  BigNumber first;
  if (IsChainTerm(ends.firstTerm, first) && CompareBig(first, current) != BigEqual) {
    ConsoleWriteLine("Chain file " + name + " holds the chain of " + ends.firstTerm + "; not written.");
    return ChainFileChoice::ScreenOnly;
  }
  BigNumber last;
  if (!ends.continuable || !IsChainTerm(ends.lastTerm, last)) {
    ConsoleWriteLine("Chain file " + name + " holds no chain to continue.");
    return ChainFileChoice::Menu;
  }
  current = last;
  listed = CheckedListing(last, ends.lastFactors);
  // The index on the file's last line is that term's own: the continued line keeps it.
  termIndex = static_cast<uint16_t>(ends.lastIndex - 1);
  chainFile.AppendFile(name);
  // The empty line reaches the file only with the head after it: alone it would be the end
  // of a finished chain. A line a killed process left without its end is ended first.
  separator = ends.endsInLine ? "\r\n\r\n" : "\r\n";
  return ChainFileChoice::Write;
}

// The head goes to the file in one write before the term is factored (with the separator of
// a continued file before the first), so whatever ends the run meanwhile leaves the file
// ending in the unfinished line of that term.
void WriteHead(uint16_t index, const std::string& termText, TextOutput* chainFile, std::string& separator) {
  ConsoleWriteInt(index, 4);
  ConsoleWrite(". ");
  ConsoleWrite(termText);
  ConsoleWrite(" = ");
  if (chainFile) {
    char field[FieldCapacity];
    chainFile->Write(separator + std::string(IntegerField(index, 4, field)) + ". " + termText + " = ");
    chainFile->Flush();
    separator.clear();
  }
}

// Ends the unfinished term line in the chain file and closes it.
void EndChainFileLine(TextOutput& chainFile) {
  if (!writingToFile) return;
  chainFile.WriteLineEnd();
  chainFile.Close();
}

}  // namespace

void ComputeChainCommand() {
  KeyboardPoll keyboard;
  ComputeChainCommand([&keyboard] { return keyboard(); });
}

void ComputeChainCommand(const std::function<bool()>& searchPoll, int effortDigits) {
  WriterLock chainLock;   // held on the chain file while this command writes it
  TextOutput chainFile;   // the chain file, when the answer to "Write to file" was yes
  std::string separator;  // what goes into the file before the first head
  ListedStart listed;     // what a continued file lists of its last term's factors
  ScreenWrite("Enter the start number: ");
  std::string termText = ReadDigitString(TextLineCapacity());
  uint16_t termIndex = static_cast<uint16_t>(parameters.startCounting - 1);
  if (termText.empty() || termText == "1") return;  // "0" and zeros arrive empty
  BigNumber current;
  if (!DecimalToBig(termText, current)) {
    ConsoleWriteLine("Number too large.");
    return;
  }
  writingToFile = AskYesNo("Write to file");
  if (writingToFile) {
    const ChainFileChoice choice =
        OpenChainFile(termText.substr(0, 8), chainLock, chainFile, current, termIndex, separator, listed);
    if (choice == ChainFileChoice::Menu) return;
    writingToFile = choice == ChainFileChoice::Write;
  }
  TextOutput* const toFile = writingToFile ? &chainFile : nullptr;
  Chain chain;
  Factorisation factorisation;
  FactorControl control;
  control.settings = FactoringSettings();
  control.poll = searchPoll;
  control.threads = runSettings.threads;  // the a command factors with everything it has
  control.effortDigits = effortDigits;
  // The number field sieve's jobs live beside the chain file, or in the cache without one.
  const NfsSettings nfs = RunNfsSettings(writingToFile ? "." : CachedNfsFolder());
  control.nfs = &nfs;
  std::string notice;  // why a method gave up, shown under "Unable to factor."
  control.notice = [&notice](const std::string& line) { notice = line; };
  ProgressLine progress;
  control.progress = [&progress](const FactorProgress& stage) {
    progress.Report(stage.method, stage.digits, stage.done, stage.needed, stage.stage, stage.expectedEnd);
  };
  BigNumber next = current;
  for (;;) {
    termText = BigToDecimal(current);
    chain.cells[chain.chainCount] = current;
    ++chain.chainCount;
    ++termIndex;
    if (chain.chainCount % ChainBlock == 0) {
      if (FindRing(chain, current)) {
        ConsoleWriteLineEnd();
        ConsoleWrite("Target is part of a ring, smallest number = ");
        ConsoleWrite(BigToDecimal(current));
        ConsoleWriteLineEnd();
        if (writingToFile) {
          chainFile.WriteLineEnd();
          chainFile.Close();
        }
        return;
      }
      chain.chainCount = 0;
    }
    WriteHead(termIndex, termText, toFile, separator);
    if (EscPressed()) {
      ConsoleWriteLineEnd();
      if (!AskYesNo("Continue")) {
        EndChainFileLine(chainFile);
        return;
      }
      WriteHead(termIndex, termText, nullptr, separator);
    }
    progress.Begin();
    notice.clear();
    // A continued term is not factored again: its listed primes are taken, and of a term that
    // lists only some, the cofactor they leave is factored.
    const uint16_t status = listed.given ? ChainStepFromListed(current, listed.factors, listed.complete, next,
                                                               factorisation, control)
                                         : ChainStep(current, next, factorisation, control);
    listed = ListedStart{};
    progress.End();
    if (status == FactorFailed || status == FactorInterrupted) {
      ConsoleWrite(status == FactorFailed ? "Unable to factor." : "Terminated by user.");
      ConsoleWriteLineEnd();
      if (status == FactorFailed && !notice.empty()) ConsoleWriteLine(notice);
      EndChainFileLine(chainFile);
      return;
    }
    ShowFactorisation(factorisation, toFile);
    if (status == StepTooLarge) {
      ConsoleWriteLine("Next term is too large.");
      // The run ends, not the chain: the file ends with the term's line, so a run that takes
      // larger terms continues it.
      if (writingToFile) chainFile.Close();
      return;
    }
    static const BigNumber one = SmallBig(1);
    if (CompareBig(next, one) == BigEqual || CompareBig(next, current) == BigEqual) {
      if (writingToFile) {
        chainFile.WriteLineEnd();
        chainFile.Close();
      }
      ConsoleWriteLineEnd();
      return;
    }
    current = next;
  }
}
