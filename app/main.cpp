// aliquest: follows aliquot chains and keeps a file of their targets.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/menu.h"
#include "app/shard_roads.h"
#include "chain/chain_commands.h"
#include "console/console_primitives.h"
#include "console/display_guard.h"
#include "console/prompts.h"
#include "factor/factorise.h"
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
    "  aliquest --shard FILE LO HI\n"
    "                    make or resume the shard FILE (bound HI) and run its start numbers LO..HI\n"
    "  aliquest --merge OUT SHARD...\n"
    "                    merge finished shards into the new record file OUT\n"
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
    const std::string road = argument;
    if (road == "--shard" || road == "--merge") {
      const std::vector<std::string> words(argv + 2, argv + argc);
      return road == "--shard" ? ShardRoad(words, ALIQUEST_VERSION, usageText) : MergeRoad(words, usageText);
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
