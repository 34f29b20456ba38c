#pragma once
// The help screen as the transcript shows it after the prompt "> ": its fourteen lines, the
// first completing the prompt's line.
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
