// aliquest: follows aliquot chains and keeps a file of their targets.
#include <cstdio>
#include <cstring>
#include <new>

#include "app/menu.h"
#include "chain/chain_commands.h"
#include "console/console_primitives.h"
#include "console/display_guard.h"
#include "console/parameters.h"
#include "console/prompts.h"
#include "factor/factorise.h"
#include "interchange/interchange_commands.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/runtime_error.h"
#include "queries/query_commands.h"
#include "records/record_file.h"

namespace {

void QuitCommand() {}

const MenuCommand menuCommands[] = {
    {'A', ComputeChainCommand}, {'C', CountTargetCommand}, {'E', ExtendRecordFile},
    {'F', ExamineNumber},       {'H', ShowHelp},           {'?', ShowHelp},
    {'P', EditParameters},      {'Q', QuitCommand},        {'R', BuildRecords},
    {'S', StatisticsCommand},   {'T', TargetNumbersCommand}, {'U', UpdateCommand},
    {'X', ExtractCommand},
};

const char usageText[] =
    "Usage: aliquest [FILE]\n"
    "  aliquest          the command menu (press h for help)\n"
    "  aliquest FILE     fill the record file FILE with the targets of its numbers, then end\n"
    "  aliquest --help   this text\n"
    "  aliquest --version\n";

// The screen back first, then the report on it; the error's number is the exit code.
int ReportRuntimeError(const RuntimeError& error) {
  DisplayGuardExitStep();
  if (TranscriptLineOpen()) std::fputs("\n", stdout);
  std::printf("%s\n", RuntimeErrorReport(error).c_str());
  std::fflush(stdout);
  return error.number;
}

}  // namespace

int main(int argc, char** argv) {
  const char* argument = argc > 1 ? argv[1] : "";
  if (std::strcmp(argument, "--help") == 0) {
    std::fputs(usageText, stdout);
    return 0;
  }
  if (std::strcmp(argument, "--version") == 0) {
    std::puts("aliquest " ALIQUEST_VERSION);
    return 0;
  }
  try {
    // The chain interchange modes: --elf FILE, --from-elf FILE [--force], --plot FILE [--out SVG].
    if (argc >= 3 && std::strcmp(argument, "--elf") == 0) return ElfCommand(argv[2]);
    if (argc >= 3 && std::strcmp(argument, "--from-elf") == 0) {
      const bool force = argc >= 4 && std::strcmp(argv[3], "--force") == 0;
      return FromElfCommand(argv[2], force, parameters.startCounting);
    }
    if (argc >= 3 && std::strcmp(argument, "--plot") == 0) {
      const bool out = argc >= 5 && std::strcmp(argv[3], "--out") == 0;
      return PlotCommand(argv[2], out ? argv[4] : "");
    }
    InitConsoleSettings();
    if (!StartDisplayGuard()) return 0;
    ScreenWriteLine(" ");
    if (argument[0] != '\0') {
      BindRecordFile(argument);
      BuildRecords();
    } else {
      ConsoleWriteLine("> Press <h> for help.");
      CommandMenu(menuCommands, sizeof menuCommands / sizeof menuCommands[0]);
    }
    DisplayGuardExitStep();
    return 0;
  } catch (const RuntimeError& error) {
    return ReportRuntimeError(error);
  } catch (const std::bad_alloc&) {
    return ReportRuntimeError(RuntimeError{ErrorOutOfMemory, std::source_location::current()});
  } catch (...) {
    DisplayGuardExitStep();  // never leave the terminal raw, whatever went wrong
    throw;
  }
}
