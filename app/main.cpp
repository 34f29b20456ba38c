// aliquest: follows aliquot chains and keeps a file of their targets.
#include <cstdio>
#include <new>
#include <string>

#include "app/command_line.h"
#include "app/interchange_options.h"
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
#include "platform/signals.h"
#include "platform/threads.h"
#include "queries/query_commands.h"
#include "records/record_file.h"

namespace {

void QuitCommand() {}

const MenuCommand menuCommands[] = {
    {'A', ComputeChainCommand},
    {'C', CountTargetCommand},
    {'E', ExtendRecordFile},
    {'F', ExamineNumber},
    {'H', ShowHelp},
    {'?', ShowHelp},
    {'P', EditParameters},
    {'Q', QuitCommand},
    {'R', BuildRecords},
    {'S', StatisticsCommand},
    {'T', TargetNumbersCommand},
    {'U', UpdateCommand},
    {'X', ExtractCommand},
};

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
  LimitAllocatorArenas();  // before any thread
  CommandLine line;
  const std::string reason = ParseCommandLine(argc, argv, line);
  if (!reason.empty()) return UsageError(reason);
  ApplyBits(line.bits);
  if (const std::string cado = SettleCadoNfs(line); !cado.empty()) return UsageError(cado);
  runSettings = line.settings;
  if (!line.tailsFolder.empty() && line.action != ShardAction)
    return UsageError("--share-tails goes with --shard");
  if (const std::string stray = CheckInterchangeSwitches(line); !stray.empty()) return UsageError(stray);
  // Every road, the command-line jobs too: a signal ends the program in order, and a write
  // past the file-size limit is error 101 rather than death by SIGXFSZ.
  InstallSignalHandlers();
  try {
    if (line.action != nullptr) return line.action(line);
    const char* argument = line.operands.empty() ? "" : line.operands[0].c_str();
    // The run's file is refused before the screen is taken when another run writes it; a
    // missing one is left to the open's own report.
    RecordFileWriter writer;
    if (argument[0] != '\0' && FileExists(argument) && writer.Take(argument) != WriterLock::Taken) {
      std::fprintf(stderr, "aliquest: %s\n", InUseText(argument).c_str());
      return ExitDataError;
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
    return ReportRuntimeError(RuntimeError{ErrorOutOfMemory, CallSite::current()});
  } catch (...) {
    DisplayGuardExitStep();  // never leave the terminal raw, whatever went wrong
    throw;
  }
}
