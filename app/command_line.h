#pragma once
// The command line: options first, then the operands (FILE, or the numbers of --factor).
#include <string>
#include <string_view>
#include <vector>

#include "console/parameters.h"

// Exit statuses of the command line, apart from the DOS error numbers (sysexits).
constexpr int ExitUsage = 64;      // a bad option, value or operand
constexpr int ExitDataError = 65;  // input data an option cannot use

struct CommandLine;

// An option that does a job of its own instead of the menu or the record run (--factor):
// runs it over the parsed line and returns the exit status.
using OptionAction = int (*)(const CommandLine& line);

// What the command line asks for.
struct CommandLine {
  RunSettings settings = DefaultRunSettings();  // --threads, --effort
  OptionAction action = nullptr;                // the job option given, if any
  const char* actionName = nullptr;             // its name, for the clash of two
  std::vector<std::string> operands;            // what follows the options
  std::string interchangeFile;                  // the FILE of --elf, --from-elf, --plot
  std::string outFile;                          // --out: where --plot draws ("": stdout)
  bool force = false;                           // --force: --from-elf may replace a file
  std::string tailsFolder;                      // --share-tails: where shards pass tails
  bool cadoNfsGiven = false;                    // --cado-nfs was given (settings.cadoNfs, "" for none)
  int bits = 512;                               // --bits: every number below 2^bits
};

// The limit --bits sets for the whole run (the numbers' 2^bits and the lines that hold them),
// before any thread starts.
void ApplyBits(int bits);

// Whether the job of `line` may factor past the sieve (the menu, the record run, --factor,
// --shard), and so may use CADO-NFS.
bool MayUseCadoNfs(const CommandLine& line);
// The CADO-NFS of the run, settled when the program starts: the --nfs-setting values checked
// for their KEY=VALUE form, the --cado-nfs given checked (a usage error when it does not
// work), or else cado-nfs.py found on PATH, used when it works (a note on standard error when
// it does not). Returns the usage error's reason, "" when none.
std::string SettleCadoNfs(CommandLine& line);

// Parses argv[1 .. argc-1] into `line`: options until the first operand or "--", each as
// "--name VALUE" or "--name=VALUE"; the rest are operands. Returns the reason of a usage
// error ("" when none). No side effects. Cost: linear in the arguments.
std::string ParseCommandLine(int argc, const char* const* argv, CommandLine& line);

// The usage text, one line per option, as --help prints it.
std::string UsageText();

// Writes `text` to standard output and flushes it; a write that cannot be completed (a full
// disk, a closed pipe) is run-time error 101, so a script never takes a lost answer for one.
void WriteAnswer(std::string_view text);

// Writes "aliquest: REASON" and the usage to standard error; returns ExitUsage.
int UsageError(const std::string& reason);
