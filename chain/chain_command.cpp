// The a command: follows one chain on screen and, on request, into a chain file that a later
// run with the same start number continues from its last line.
#include <functional>
#include <string>

#include "bignum/decimal.h"
#include "chain/chain.h"
#include "chain/chain_commands.h"
#include "factor/factorise.h"
#include "platform/console.h"
#include "console/console_primitives.h"
#include "console/parameters.h"
#include "console/prompts.h"
#include "console/typed_number.h"
#include "platform/key_codes.h"

std::string ReadDigitString(size_t capacity) {
  std::string digits;
  for (;;) {
    const char key = static_cast<char>(ReadKeyFromSet(KeySet("009\r"), KeySet()));
    ConsoleWrite(std::string_view(&key, 1));
    if (key == KeyEnter) break;
    if (digits.size() < capacity) digits.push_back(key);
  }
  ConsoleWriteLineEnd();
  while (!digits.empty() && CharPosFrom(digits, '0', 1) == 1) digits.erase(0, 1);
  return digits;
}

namespace {

// The last line of an existing chain file: the index and the term of an unfinished or complete
// term line. False when the line holds no term head (a finished chain, an empty file).
bool ReadContinuation(const std::string& name, uint16_t& index, std::string& termText) {
  TextInput input;
  input.Open(name);
  std::string line;
  std::string last;
  bool any = false;
  while (input.ReadLine(line)) {
    last = line;
    any = true;
  }
  input.Close();
  if (!any) return false;
  // "IIII. TERM = ...": the index before the first dot, the term between ". " and a blank.
  const size_t dot = last.find('.');
  if (dot == std::string::npos || dot + 1 >= last.size() || last[dot + 1] != ' ') return false;
  const size_t blank = last.find(' ', dot + 2);
  if (blank == std::string::npos) return false;
  const std::string term = last.substr(dot + 2, blank - dot - 2);
  if (term.empty() || term.find_first_not_of("0123456789") != std::string::npos) return false;
  int32_t value = 0;
  if (!ParseNumberText(last.substr(0, dot), value)) return false;
  index = static_cast<uint16_t>(value);
  termText = term;
  return true;
}

void WriteHead(uint16_t index, const std::string& termText, TextOutput* chainFile) {
  ConsoleWriteInt(index, 4);
  ConsoleWrite(". ");
  ConsoleWrite(termText);
  ConsoleWrite(" = ");
  if (chainFile) {
    chainFile->WriteInt(index, 4);
    chainFile->Write(". ");
    chainFile->Write(termText);
    chainFile->Write(" = ");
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

void ComputeChainCommand(const std::function<bool()>& searchPoll) {
  TextOutput chainFile;  // the chain file, when the answer to "Write to file" was yes
  ScreenWrite("Enter the start number: ");
  std::string termText = ReadDigitString(255);
  uint16_t termIndex = static_cast<uint16_t>(parameters.startCounting - 1);
  if (termText.empty() || termText == "1") return;  // "0" and zeros arrive empty
  BigNumber current;
  if (!DecimalToBig(termText, current)) {
    ConsoleWriteLine("Number too large.");
    return;
  }
  writingToFile = AskYesNo("Write to file");
  if (writingToFile) {
    const std::string name = termText.substr(0, 8);
    if (FileExists(name)) {
      uint16_t lastIndex = 0;
      std::string lastTerm;
      // A term below 2 is no chain term (1 is never printed, 0 has no factorisation).
      static const BigNumber two = SmallBig(2);
      if (!ReadContinuation(name, lastIndex, lastTerm) || !DecimalToBig(lastTerm, current) ||
          CompareBig(current, two) == BigSmaller) {
        ConsoleWriteLine("Chain file " + name + " holds no chain to continue.");
        return;
      }
      termIndex = static_cast<uint16_t>(lastIndex - 1);
      if (parameters.startCounting == 0) termIndex = static_cast<uint16_t>(termIndex - 1);
      chainFile.AppendFile(name);
      chainFile.WriteLineEnd();
    } else {
      chainFile.CreateFile(name);
    }
  }
  TextOutput* const toFile = writingToFile ? &chainFile : nullptr;
  Chain chain;
  Factorisation factorisation;
  FactorControl control;
  control.poll = searchPoll;
  control.threads = runSettings.threads;  // the a command factors with everything it has
  control.effortDigits = FullEffort;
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
    WriteHead(termIndex, termText, toFile);
    if (EscPressed()) {
      ConsoleWriteLineEnd();
      if (!AskYesNo("Continue")) {
        EndChainFileLine(chainFile);
        return;
      }
      WriteHead(termIndex, termText, nullptr);
    }
    const uint16_t status = ChainStep(current, next, factorisation, control);
    if (status == FactorFailed || status == FactorInterrupted) {
      ConsoleWrite(status == FactorFailed ? "Unable to factor." : "Terminated by user.");
      ConsoleWriteLineEnd();
      EndChainFileLine(chainFile);
      return;
    }
    ShowFactorisation(factorisation, toFile);
    if (status == StepTooLarge) {
      ConsoleWriteLine("Next term is too large.");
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
