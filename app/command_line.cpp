// The option table and its parser. An option is one row of `options`: its name, the name of
// its value (none for a switch), its help text, and what it does with the line.
#include "app/command_line.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>

#include "app/factor_numbers.h"
#include "app/interchange_options.h"
#include "app/shard_roads.h"
#include "bignum/big_number.h"
#include "factor/nfs/cado_command.h"
#include "platform/files.h"
#include "platform/program_path.h"
#include "platform/runtime_error.h"

namespace {

struct Option {
  const char* name;       // without the leading "--"
  const char* valueName;  // as the usage shows it; nullptr: a switch, it takes no value
  std::string help;       // the usage text, filled to 79 columns ('\n' counts as a blank)
  // Stores the option's value in the line; returns the reason when it is not one it takes
  // (a reason that does not begin with "--" gets the option's name in front).
  std::string (*take)(std::string_view value, CommandLine& line);
  // A job of its own (runs instead of the menu or the record run); nullptr: a setting.
  OptionAction action;
  // The operands a job takes, as the usage shows them after its name ("FILE LO HI").
  const char* operandNames = nullptr;
};

// A whole decimal number from `low` to `high`, or nothing.
bool ParseWhole(std::string_view text, long low, long high, long& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high;
}

std::string TakeThreads(std::string_view value, CommandLine& line) {
  long threads = 0;
  if (!ParseWhole(value, 1, MaxThreads, threads))
    return "--threads takes a whole number from 1 to " + std::to_string(MaxThreads) + ", not '" +
           std::string(value) + "'";
  line.settings.threads = static_cast<unsigned>(threads);
  return "";
}

std::string TakeEffort(std::string_view value, CommandLine& line) {
  long digits = 0;
  if (!ParseWhole(value, 0, MaxEffortDigits, digits))
    return "--effort takes a number of digits from 0 to " + std::to_string(MaxEffortDigits) + ", not '" +
           std::string(value) + "'";
  line.settings.effortDigits = static_cast<int>(digits);
  return "";
}

std::string TakeCadoNfs(std::string_view value, CommandLine& line) {
  if (value.empty()) return "--cado-nfs needs the path of a cado-nfs.py, or none";
  line.settings.cadoNfs = value == "none" ? "" : std::string(value);
  line.cadoNfsGiven = true;
  return "";
}

std::string TakeNfsDigits(std::string_view value, CommandLine& line) {
  long digits = 0;
  if (!ParseWhole(value, 1, MaxNfsDigits, digits))
    return "--nfs-digits takes a number of digits from 1 to " + std::to_string(MaxNfsDigits) + ", not '" +
           std::string(value) + "'";
  line.settings.nfsDigits = static_cast<int>(digits);
  return "";
}

std::string TakeNfsServer(std::string_view, CommandLine& line) {
  line.settings.nfsServer = true;
  return "";
}

// The form KEY=VALUE is checked with the CADO-NFS it goes to, when the program starts.
std::string TakeNfsSetting(std::string_view value, CommandLine& line) {
  if (value.empty()) return "--nfs-setting needs KEY=VALUE";
  line.settings.nfsSettings.emplace_back(value);
  return "";
}

std::string TakeResolveBelow(std::string_view value, CommandLine& line) {
  long digits = 0;
  if (!ParseWhole(value, 0, MaxResolveBelowDigits, digits) || (digits != 0 && digits < MinResolveBelowDigits))
    return "--resolve-below takes 0 or a number of digits from " + std::to_string(MinResolveBelowDigits) +
           " to " + std::to_string(MaxResolveBelowDigits) + ", not '" + std::string(value) + "'";
  line.settings.resolveBelowDigits = static_cast<int>(digits);
  return "";
}

std::string TakeTargets(std::string_view value, CommandLine& line) {
  long targets = 0;
  if (!ParseWhole(value, DefaultTargets, MaxTargets, targets))
    return "--targets takes a whole number from " + std::to_string(DefaultTargets) + " to " +
           std::to_string(MaxTargets) + ", not '" + std::string(value) + "'";
  line.settings.targets = static_cast<int32_t>(targets);
  return "";
}

std::string TakeBits(std::string_view value, CommandLine& line) {
  long bits = 0;
  if (!ParseWhole(value, 512, MaxBigNumberBits, bits) || bits % 64 != 0)
    return "--bits takes a number of bits from 512 to " + std::to_string(MaxBigNumberBits) +
           " in steps of 64, not '" + std::string(value) + "'";
  line.bits = static_cast<int>(bits);
  return "";
}

std::string TakeTailsFolder(std::string_view value, CommandLine& line) {
  if (value.empty()) return "--share-tails needs a folder";
  line.tailsFolder = std::string(value);
  return "";
}

int HelpAction(const CommandLine&) {
  WriteAnswer(UsageText());
  return 0;
}

int VersionAction(const CommandLine&) {
  WriteAnswer("aliquest " ALIQUEST_VERSION "\n");
  return 0;
}

const Option options[] = {
    {"threads", "N",
     "use N threads in all, 1 to " + std::to_string(MaxThreads) + " (default: the processor count)",
     TakeThreads, nullptr},
    {"effort", "D",
     "the record run tries past rho every composite cofactor of at most\nD digits, 0 to " +
         std::to_string(MaxEffortDigits) + " (default " + std::to_string(DefaultEffortDigits) +
         "; 0: rho alone)",
     TakeEffort, nullptr},
    {"cado-nfs", "PATH",
     "hand each composite cofactor of at least --nfs-digits digits that\n"
     "ECM has not split to CADO-NFS, whose cado-nfs.py PATH names (default:\n"
     "cado-nfs.py found on PATH; none: never)",
     TakeCadoNfs, nullptr},
    {"nfs-digits", "D",
     "the smallest cofactor CADO-NFS takes, 1 to " + std::to_string(MaxNfsDigits) + " digits (default " +
         std::to_string(DefaultRunNfsDigits) + "; it takes none below " +
         std::to_string(CadoNfsLowestDigits) + ")",
     TakeNfsDigits, nullptr},
    {"nfs-server", nullptr,
     "CADO-NFS serves its sieving to cado-nfs-client.py run on other\n"
     "machines and starts no clients of its own",
     TakeNfsServer, nullptr},
    {"nfs-setting", "KEY=VALUE",
     "a setting handed to CADO-NFS on every job, as server.port=8001\n"
     "(may be given again)",
     TakeNfsSetting, nullptr},
    {"resolve-below", "DIGITS",
     "the record run factors with every method the terms below\n10^DIGITS that the effort leaves "
     "unfactored, " +
         std::to_string(MinResolveBelowDigits) + " to " + std::to_string(MaxResolveBelowDigits) +
         " (default " + std::to_string(DefaultResolveBelowDigits) + "; 0, or --effort 0: off)",
     TakeResolveBelow, nullptr},
    {"bits", "B",
     "take numbers below 2^B, B from 512 (the default) to " + std::to_string(MaxBigNumberBits) +
         " in steps of\n64: chain terms, --factor, --elf, --from-elf, --plot and the record run",
     TakeBits, nullptr},
    {"targets", "N",
     "the s command keeps up to N targets, " + std::to_string(DefaultTargets) + " to " +
         std::to_string(MaxTargets) + " (default " + std::to_string(DefaultTargets) +
         "); a range that meets more stops where the table fills",
     TakeTargets, nullptr},
    {"factor", nullptr,
     "factor each N (2 <= N < 2^512, 2^B with --bits), one line each, and\nend; an N of -\n"
     "reads the numbers from standard input, one a line; a part left\n"
     "composite is shown in parentheses and the exit status is then 1",
     nullptr, FactorNumbersAction, "N..."},
    {"elf", "FILE",
     "write the chain of the chain file FILE in the elf layout, one term\n"
     "a line (\"0 .   276 = 2^2 * 3 * 23\"), to standard output",
     TakeInterchangeFile, ElfAction},
    {"from-elf", "FILE",
     "make the chain file of the elf listing FILE (named by its first\n"
     "eight digits, as the a command names it), checking every term",
     TakeInterchangeFile, FromElfAction},
    {"force", nullptr, "let --from-elf replace a chain file that exists", TakeForce, nullptr},
    {"plot", "FILE", "draw the chain file FILE as an SVG picture, to standard output", TakeInterchangeFile,
     PlotAction},
    {"out", "SVG", "the file --plot writes its picture to", TakeOutFile, nullptr},
    {"shard", nullptr,
     "make or resume the shard FILE, a record file of bound HI, and fill in\n"
     "the start numbers LO..HI; FILE.shard keeps its settings",
     nullptr, ShardAction, "FILE LO HI"},
    {"share-tails", "DIR",
     "with --shard: pass the tails of open chains to and from the other\n"
     "shards that share DIR, so that each family is followed once",
     TakeTailsFolder, nullptr},
    {"merge", nullptr, "merge finished shards into the new record file OUT", nullptr, MergeAction,
     "OUT SHARD..."},
    {"help", nullptr, "this text", nullptr, HelpAction},
    {"version", nullptr, "the version", nullptr, VersionAction},
};

const Option* FindOption(std::string_view name) {
  for (const Option& option : options)
    if (name == option.name) return &option;
  return nullptr;
}

}  // namespace

void ApplyBits(int bits) {
  SetBigNumberBits(bits);
  // A line holds a term below 2^B and its factors: at most about 0.6 B characters of digits,
  // separators and exponents; 255 stays the limit it always was at 512.
  SetTextLineCapacity(bits == 512 ? 255 : static_cast<size_t>(5 * bits / 4));
}

std::string ParseCommandLine(int argc, const char* const* argv, CommandLine& line) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") {
      ++i;
      break;
    }
    // "-" alone is an operand (standard input for --factor); every other dash starts an option.
    if (argument.size() < 2 || argument[0] != '-') break;
    if (argument[1] != '-') return "unknown option '" + std::string(argument) + "'";
    std::string_view name = argument.substr(2);
    std::string_view value;
    const size_t equals = name.find('=');
    const bool valueAttached = equals != std::string_view::npos;
    if (valueAttached) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const Option* option = FindOption(name);
    if (option == nullptr) return "unknown option '--" + std::string(name) + "'";
    if (option->valueName == nullptr) {
      if (valueAttached) return "--" + std::string(name) + " takes no value";
    } else if (!valueAttached) {
      if (i + 1 >= argc) return "--" + std::string(name) + " needs a value " + option->valueName;
      value = argv[++i];
    }
    if (option->take != nullptr) {
      std::string reason = option->take(value, line);
      // A take shared by several options leaves the option's name to this line.
      if (!reason.empty() && !reason.starts_with("--")) reason = "--" + std::string(name) + " " + reason;
      if (!reason.empty()) return reason;
    }
    if (option->action != nullptr) {
      if (line.action != nullptr && line.action != option->action)
        return "--" + std::string(line.actionName) + " and --" + option->name + " cannot be given together";
      line.action = option->action;
      line.actionName = option->name;
    }
  }
  for (; i < argc; ++i) line.operands.emplace_back(argv[i]);
  return "";
}

namespace {

// The usage fits a terminal of 80 columns: help texts are filled to this width.
constexpr size_t UsageWidth = 79;

// `head`, then the words of `help` (blanks and line ends alike separate them; a quoted text is
// one word) filled from `helpColumn` to `UsageWidth`, each further line indented to `helpColumn`.
std::string OptionLines(std::string head, std::string_view help, size_t helpColumn) {
  head.resize(std::max(head.size() + 2, helpColumn), ' ');
  std::string text = head;
  size_t column = head.size();
  bool lineHasWord = false;
  for (size_t i = 0; i < help.size();) {
    if (help[i] == ' ' || help[i] == '\n') {
      ++i;
      continue;
    }
    // A quoted example stays in one word: its blanks are part of what it shows.
    size_t end = i;
    for (bool quoted = false; end < help.size(); ++end) {
      if (help[end] == '"') quoted = !quoted;
      if (!quoted && (help[end] == ' ' || help[end] == '\n')) break;
    }
    const std::string_view word = help.substr(i, end - i);
    i += word.size();
    if (lineHasWord && column + 1 + word.size() > UsageWidth) {
      text += '\n';
      text.append(helpColumn, ' ');
      column = helpColumn;
      lineHasWord = false;
    }
    if (lineHasWord) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    lineHasWord = true;
  }
  return text + '\n';
}

// An option's name with its value or its operands, as its usage line begins.
std::string OptionHead(const Option& option) {
  std::string head = std::string("  --") + option.name;
  if (option.valueName != nullptr) head += std::string(" ") + option.valueName;
  if (option.operandNames != nullptr) head += std::string(" ") + option.operandNames;
  return head;
}

}  // namespace

std::string UsageText() {
  // The ways to start the program, then the options, every help text in one column: two
  // blanks after the widest head.
  const std::pair<const char*, const char*> starts[] = {
      {"  aliquest", "the command menu (press h for help)"},
      {"  aliquest FILE", "fill the record file FILE with the targets of its numbers"},
      {"  aliquest --factor N...", "print the prime factors of each number N"},
  };
  size_t helpColumn = 0;
  for (const auto& [head, help] : starts)
    helpColumn = std::max(helpColumn, std::string_view(head).size() + 2);
  for (const Option& option : options) helpColumn = std::max(helpColumn, OptionHead(option).size() + 2);

  std::string text =
      "Usage: aliquest [OPTION]... [FILE]\n"
      "       aliquest [OPTION]... --factor N...\n"
      "       aliquest [OPTION]... --shard FILE LO HI\n"
      "       aliquest --merge OUT SHARD...\n";
  for (const auto& [head, help] : starts) text += OptionLines(head, help, helpColumn);
  text +=
      "Options come before FILE and N; -- ends them (a FILE named like an option:\n"
      "./--name).\n";
  for (const Option& option : options) text += OptionLines(OptionHead(option), option.help, helpColumn);
  return text;
}

bool MayUseCadoNfs(const CommandLine& line) {
  return line.action == nullptr || line.action == FactorNumbersAction || line.action == ShardAction;
}

std::string SettleCadoNfs(CommandLine& line) {
  for (const std::string& setting : line.settings.nfsSettings) {
    const size_t equals = setting.find('=');
    if (equals == std::string::npos || equals == 0 || setting.find_first_of(" \t\n") != std::string::npos)
      return "--nfs-setting takes KEY=VALUE without blanks, not '" + setting + "'";
  }
  if (!MayUseCadoNfs(line)) {
    line.settings.cadoNfs.clear();
    return "";
  }
  // Absolute: the jobs run it from their work folders.
  const auto absolute = [](const std::string& path) {
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    return error ? path : whole.string();
  };
  if (line.cadoNfsGiven) {
    if (line.settings.cadoNfs.empty()) return "";
    const std::string reason = CheckCadoNfs(line.settings.cadoNfs);
    if (!reason.empty()) return "--cado-nfs: " + reason;
    line.settings.cadoNfs = absolute(line.settings.cadoNfs);
    return "";
  }
  const std::string found = FindOnPath("cado-nfs.py");
  line.settings.cadoNfs.clear();
  if (found.empty()) return "";
  if (const std::string reason = CheckCadoNfs(found); !reason.empty()) {
    std::fprintf(stderr, "aliquest: going on without CADO-NFS: %s\n", reason.c_str());
    return "";
  }
  line.settings.cadoNfs = absolute(found);
  return "";
}

void WriteAnswer(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) Fail(ErrorWriteFailed);
}

int UsageError(const std::string& reason) {
  std::fprintf(stderr, "aliquest: %s\n%s", reason.c_str(), UsageText().c_str());
  return ExitUsage;
}
