// The command menu, the help screen and the parameters screen.
#include "app/menu.h"

#include <cctype>

#include "console/console_primitives.h"
#include "console/parameters.h"
#include "console/typed_number.h"
#include "platform/console.h"
#include "platform/key_codes.h"

namespace {

// Runs the prompt loop and two of its screens. CommandMenu reads one key, folds it to upper case
// and calls the matching entry of the table its caller passes in. ShowHelp and EditParameters have
// the signature that MenuCommand::run expects, so they can be entries of that table.
// EditParameters writes straight into the shared parameters object, one field per round, so each
// change holds as soon as it is entered.
const KeySet commandKeys = "sSfFaApPcCrRuUqQeExXhH?tT";
const KeySet parameterKeys = std::string("118") + static_cast<char>(KeyEnter);

}  // namespace

void CommandMenu(const MenuCommand* commands, int commandCount) {
  for (;;) {
    ScreenWrite("> ");
    // The end of the input at the prompt is taken as q.
    std::optional<uint8_t> key = TryReadKeyFromSet(commandKeys, "");
    // TryReadKeyFromSet yields an unsigned byte, which is the range toupper requires.
    char command = key ? static_cast<char>(std::toupper(*key)) : 'Q';
    // Tested before the table is searched, so an entry keyed Q would not be run.
    if (command == 'Q') return;
    for (int i = 0; i < commandCount; ++i) {
      // Table keys must be upper case to match. With duplicate keys the first entry wins, and a
      // key without an entry just brings the prompt back.
      if (commands[i].key == command) {
        commands[i].run();
        break;
      }
    }
  }
}

// This text is separate from commandKeys and the command table, so a new command needs a change in
// all three.
void ShowHelp() {
  static const char* const lines[] = {
      " ",
      "  a:  compute an aliquot chain",
      "  c:  count occurrences of a target",
      "  e:  extend size of record file",
      "  f:  find a start number and its target",
      "  h:  this screen",
      "  p:  view or change current parameters",
      "  q:  quit",
      "  r:  create or append record file",
      "  s:  statistics",
      "  t:  find numbers belonging to a target",
      "  u:  update record file with new chain",
      "  x:  extract a range in text form",
      "> ",
  };
  for (const char* line : lines) ScreenWriteLine(line);
}

namespace {

// The 64-bit argument lets the 16-bit and 32-bit parameters share one routine.
void ShowParameter(const char* label, int64_t value, int width) {
  ConsoleWrite(label);
  ConsoleWriteInt(value, width);
  ConsoleWriteLineEnd();
}

}  // namespace

void EditParameters() {
  // The whole list is drawn again after each change, so the new value shows before the next
  // choice.
  for (;;) {
    ScreenWrite("Current parameters:");
    ScreenWriteLine(" ");
    ScreenWriteLine(" ");
    ShowParameter("[1] Number of seeds:  ", parameters.seedCount, 4);
    ShowParameter("[2] Initial shift:  ", parameters.initialShift, 0);
    ShowParameter("[3] Initial value:  ", parameters.initialValue, 0);
    ShowParameter("[4] Initial period for taking gcd:  ", parameters.gcdPeriod, 0);
    ShowParameter("[5] Chainfile saved:  ", parameters.chainfileSaved, 4);
    ShowParameter("[6] Save interval:    ", parameters.saveInterval, 4);
    ShowParameter("[7] Start counting:   ", parameters.startCounting, 4);
    ShowParameter("[8] Upper bound for shift: ", parameters.shiftBound, 0);
    ScreenWriteLine(" ");
    ScreenWrite("Type 1 - 8 to change, <RET> to quit: ");
    uint8_t key = ReadKeyFromSet(parameterKeys, "");
    if (key == KeyEnter) {
      ScreenWriteLine(" ");
      return;
    }
    ConsoleWriteLineEnd();
    ScreenWrite("Enter new value: ");
    int32_t value = ReadTypedNumber();
    // Most fields take only the low 16 bits: 70000 is stored as 70000 - 65536 = 4464.
    uint16_t low = static_cast<uint16_t>(value);
    switch (key) {
      // Capped before narrowing, so 70000 gives 1000 and not 4464.
      case '1': parameters.seedCount = static_cast<uint16_t>(value > 1000 ? 1000 : value); break;
      case '2': parameters.initialShift = low; break;
      case '3': parameters.initialValue = low; break;
      case '4': parameters.gcdPeriod = low; break;
      case '5': parameters.chainfileSaved = low; break;
      case '6': parameters.saveInterval = low; break;
      // Takes the full 32-bit value, unlike its neighbours.
      case '7': parameters.startCounting = value; break;
      case '8': parameters.shiftBound = low; break;
      default: break;
    }
  }
}
