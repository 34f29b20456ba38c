#pragma once
// Screens as the transcript shows them.
#include <cstdio>
#include <string>

// The program's first lines in the stream transcript, up to the menu's first prompt.
inline constexpr char menuStartText[] = " \n> Press <h> for help.\n> ";

// The help screen after the prompt "> ": its fourteen lines, the first completing the
// prompt's line.
inline constexpr char helpScreenLines[] =
    " \n"
    "  a:  compute an aliquot chain\n"
    "  c:  count occurrences of a target\n"
    "  e:  extend size of record file\n"
    "  f:  find a start number and its target\n"
    "  h:  this screen\n"
    "  p:  view or change current parameters\n"
    "  q:  quit\n"
    "  r:  create or append record file\n"
    "  s:  statistics\n"
    "  t:  find numbers belonging to a target\n"
    "  u:  update record file with new chain\n"
    "  x:  extract a range in text form\n"
    "> \n";

// The parameters screen with the default settings, up to its open prompt.
inline constexpr char defaultParametersScreen[] =
    "Current parameters: \n"
    " \n"
    "[1] Number of seeds:    20\n"
    "[2] Initial shift:  1\n"
    "[3] Initial value:  3\n"
    "[4] Initial period for taking gcd:  5\n"
    "[5] Chainfile saved:   100\n"
    "[6] Save interval:      10\n"
    "[7] Start counting:      1\n"
    "[8] Upper bound for shift: 5\n"
    " \n"
    "Type 1 - 8 to change, <RET> to quit: ";

// A record run's line for one start number: the number in 8 columns, the steps in 9 (blank
// when the number is its own target), the target in 12.
inline std::string RecordRunLine(int n, const std::string& steps, int target) {
  char text[64];
  std::snprintf(text, sizeof text, "%8d%9s%12d\n", n, steps.c_str(), target);
  return text;
}
