// --elf, --from-elf and --plot: the command line's side of the chain interchange.
#include "app/interchange_options.h"

#include "console/parameters.h"
#include "interchange/interchange_commands.h"

// Carries the chain interchange options from parsing to their jobs. The parser stores values in
// the CommandLine through the Take functions, and main then checks for stray switches before it
// runs the chosen action. Each action refuses operands, then returns its command's result as the
// exit status.
static_assert(ExitBadData == ExitDataError, "one exit status for data an option cannot use");

namespace {

// The three jobs take their file as the option's value; nothing may follow it.
int RefuseOperands(const CommandLine& line) {
  return UsageError("--" + std::string(line.actionName) + " takes no operand, not '" + line.operands[0] +
                    "'");
}

}  // namespace

std::string TakeInterchangeFile(std::string_view value, CommandLine& line) {
  // No option name here, as three options share this function: the parser puts it in front, so
  // "--elf=" gives "--elf needs a file name".
  if (value.empty()) return "needs a file name";
  line.interchangeFile = std::string(value);
  return "";
}

std::string TakeOutFile(std::string_view value, CommandLine& line) {
  // An empty outFile means --out was not given, which CheckInterchangeSwitches relies on.
  if (value.empty()) return "--out needs a file name";
  line.outFile = std::string(value);
  return "";
}

std::string TakeForce(std::string_view, CommandLine& line) {
  line.force = true;
  return "";
}

int ElfAction(const CommandLine& line) {
  if (!line.operands.empty()) return RefuseOperands(line);
  return ElfCommand(line.interchangeFile);
}

int FromElfAction(const CommandLine& line) {
  if (!line.operands.empty()) return RefuseOperands(line);
  return FromElfCommand(line.interchangeFile, line.force, parameters.startCounting);
}

int PlotAction(const CommandLine& line) {
  if (!line.operands.empty()) return RefuseOperands(line);
  return PlotCommand(line.interchangeFile, line.outFile, line.settings.threads);
}

std::string CheckInterchangeSwitches(const CommandLine& line) {
  // Checked after parsing, so --force may stand before or after --from-elf.
  if (line.force && line.action != FromElfAction) return "--force goes with --from-elf";
  if (!line.outFile.empty() && line.action != PlotAction) return "--out goes with --plot";
  return "";
}
