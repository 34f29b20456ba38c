#pragma once
// The jobs of --elf, --from-elf and --plot on the parsed command line.
#include <string>
#include <string_view>

#include "app/command_line.h"

std::string TakeInterchangeFile(std::string_view value, CommandLine& line);  // FILE of the three
std::string TakeOutFile(std::string_view value, CommandLine& line);          // --out SVG
std::string TakeForce(std::string_view value, CommandLine& line);            // --force

int ElfAction(const CommandLine& line);
int FromElfAction(const CommandLine& line);
int PlotAction(const CommandLine& line);

// The reason of a usage error when --force or --out stand without the job they serve ("" when
// none).
std::string CheckInterchangeSwitches(const CommandLine& line);
