#pragma once
// The command-line modes that exchange chains with other programs and draw them. Each
// returns the exit status: 0, or ExitBadData with one line "aliquest: REASON" on standard
// error. A file that cannot be read or written ends the program with the run-time error
// report.
#include <cstdint>
#include <string>

constexpr int ExitBadData = 65;  // the input is not what the mode can use

// --elf: the chain of our chain file `chainFile` in the elf layout on standard output.
int ElfCommand(const std::string& chainFile);

// --from-elf: the elf listing `elfFile` as our chain file in the current folder, named as
// the a command names it, numbered from `startCounting`; an existing file of that name is
// replaced only when `force`.
int FromElfCommand(const std::string& elfFile, bool force, int32_t startCounting);

// --plot: the SVG picture of our chain file `chainFile`, into `outFile` (standard output
// when empty); an unfinished last term is factored with `threads`.
int PlotCommand(const std::string& chainFile, const std::string& outFile, unsigned threads);
