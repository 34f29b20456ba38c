// The option parser: what it accepts, what it refuses and why, and the usage it prints.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one parse gave: the reason is empty when the arguments were accepted, and line holds what
// the parser filled in.
struct Parsed {
  std::string reason;
  CommandLine line;
};

Parsed Parse(const std::vector<std::string>& arguments) {
  // The program's name takes slot 0, as in main, so the arguments under test start at index 1. The
  // pointers added after it borrow from the caller's strings, which outlive the call.
  std::vector<const char*> argv = {"aliquest"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  Parsed parsed;
  parsed.reason = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), parsed.line);
  return parsed;
}

TEST(CommandLine, RefusesBadOptionsAndValuesWithTheirReason) {
  struct Case {
    std::vector<std::string> arguments;
    const char* reason;  // a part of the reason that names the fault
  } cases[] = {
      {{"--threads"}, "--threads needs a value N"},
      {{"--threads", "0"}, "not '0'"},
      {{"--threads", "1025"}, "from 1 to 1024"},
      {{"--threads", "4x"}, "not '4x'"},
      {{"--threads", ""}, "not ''"},
      {{"--threads=-1"}, "not '-1'"},
      {{"--threads", "99999999999999999999999"}, "not '99999999999999999999999'"},
      {{"--threads", "+4"}, "not '+4'"},
      {{"--effort", "156"}, "from 0 to 155"},
      {{"--effort", "ten"}, "not 'ten'"},
      {{"--effort"}, "--effort needs a value D"},
      {{"--resolve-below", "19"}, "0 or a number of digits from 20 to 155, not '19'"},
      {{"--resolve-below", "156"}, "not '156'"},
      {{"--resolve-below", "-1"}, "not '-1'"},
      {{"--resolve-below"}, "--resolve-below needs a value DIGITS"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=3"}, "unknown option '--bogus'"},
      {{"-t"}, "unknown option '-t'"},
      {{"--Threads", "2"}, "unknown option '--Threads'"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--factor", "--help"}, "--factor and --help cannot be given together"},
      {{"--threads", "2", "--bogus", "FILE"}, "unknown option '--bogus'"},
      // An empty value: the reason says which option wanted one.
      {{"--elf="}, "--elf"},
      {{"--plot", ""}, "--plot"},
      {{"--from-elf="}, "--from-elf"},
      {{"--out="}, "--out needs a file name"},
  };
  // Each row looks for a part of the reason, so the wording around it may change. A command line
  // accepted by mistake fails too, since nothing can be found in an empty reason.
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.arguments);
    EXPECT_NE(parsed.reason.find(c.reason), std::string::npos)
        << testing::PrintToString(c.arguments) << " gave \"" << parsed.reason << '"';
  }
}

TEST(CommandLine, OptionsComeBeforeTheOperandsAndDoubleDashEndsThem) {
  // The default thread count is asked for rather than written as a number, so the rows hold
  // whatever it is.
  const RunSettings defaults = DefaultRunSettings();
  struct Case {
    std::vector<std::string> arguments;
    unsigned threads;
    int effort;
    std::vector<std::string> operands;
    bool action;
  } cases[] = {
      {{}, defaults.threads, DefaultEffortDigits, {}, false},
      {{"--threads", "4"}, 4, DefaultEffortDigits, {}, false},
      {{"--threads=1", "--effort=50", "records.dat"}, 1, 50, {"records.dat"}, false},
      {{"--effort", "0", "--effort", "155"}, defaults.threads, 155, {}, false},  // the last counts
      {{"--threads", "2", "--", "--help"}, 2, DefaultEffortDigits, {"--help"}, false},
      {{"--", "--", "x"}, defaults.threads, DefaultEffortDigits, {"--", "x"}, false},
      {{"records.dat", "--threads", "3"},
       defaults.threads,
       DefaultEffortDigits,
       {"records.dat", "--threads", "3"},
       false},
      {{"-"}, defaults.threads, DefaultEffortDigits, {"-"}, false},
      {{"--factor", "--threads", "3", "12", "-"}, 3, DefaultEffortDigits, {"12", "-"}, true},
      {{"--factor", "--factor", "12"}, defaults.threads, DefaultEffortDigits, {"12"}, true},
  };
  // Options end at the first argument that is none, or just after the first double dash; what
  // follows is kept as operands even when it looks like an option. So "--", "--", "x" leaves the
  // operands "--" and "x", and a lone "-" is an operand.
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.arguments);
    const std::string name = testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.reason, "") << name;
    EXPECT_EQ(parsed.line.settings.threads, c.threads) << name;
    EXPECT_EQ(parsed.line.settings.effortDigits, c.effort) << name;
    EXPECT_EQ(parsed.line.operands, c.operands) << name;
    // Only whether an action was chosen is checked, not which one.
    EXPECT_EQ(parsed.line.action != nullptr, c.action) << name;
  }
}

TEST(CommandLine, ResolveBelowTakesZeroOrTwentyToTheTermLimit) {
  EXPECT_EQ(Parse({}).line.settings.resolveBelowDigits, DefaultResolveBelowDigits);
  // 0 stands apart from the range, whose two ends are 20 and 155; their neighbours 19 and 156 are
  // among the refused values above.
  for (const int digits : {0, 20, 40, 155}) {
    const Parsed parsed = Parse({"--resolve-below", std::to_string(digits)});
    EXPECT_EQ(parsed.reason, "") << digits;
    EXPECT_EQ(parsed.line.settings.resolveBelowDigits, digits);
  }
}

TEST(CommandLine, BitsFrom512To4096InStepsOf64) {
  EXPECT_EQ(Parse({}).line.bits, 512);
  for (const int bits : {512, 576, 1024, 4032, 4096}) {
    const Parsed parsed = Parse({"--bits", std::to_string(bits)});
    EXPECT_EQ(parsed.reason, "") << bits;
    EXPECT_EQ(parsed.line.bits, bits);
  }
  // 448 (7 * 64) and 4160 (65 * 64) are the multiples just outside the range, while 600 lies
  // inside it but is 9 * 64 + 24. The other values are zero, negative, empty or followed by a
  // letter.
  for (const char* bad : {"448", "0", "600", "4160", "1024x", "", "-512"}) {
    // The whole reason is compared here, not a part of it, so a change to this wording must be
    // made in both places.
    EXPECT_EQ(Parse({"--bits", bad}).reason,
              std::string("--bits takes a number of bits from 512 to 4096 in steps of 64, not '") + bad + "'")
        << bad;
  }
}

TEST(CommandLine, ParsingLeavesTheProgramsSettingsAlone) {
  // Copied before the parse, because the parser must put its results in the CommandLine it is
  // given and leave the global as it was.
  const RunSettings before = runSettings;
  EXPECT_EQ(Parse({"--threads", "7", "--effort", "9"}).reason, "");
  EXPECT_EQ(runSettings.threads, before.threads);
  EXPECT_EQ(runSettings.effortDigits, before.effortDigits);
}

// Every option line of the usage names an option the parser takes, and every option the
// program has a line.
TEST(CommandLine, UsageShowsEveryOptionItTakes) {
  const std::string usage = UsageText();
  // The newline and two blanks before the name and the blank after it tie the match to the head of
  // a usage line, so a mention inside a help text does not count.
  for (const char* name : {"--threads N", "--effort D", "--factor", "--help", "--version"})
    EXPECT_NE(usage.find(std::string("\n  ") + name + ' '), std::string::npos) << name;
  // at stands on the newline before a head, so at + 3 is the option's first dash; searching on
  // from at + 1 moves past the head just handled.
  for (size_t at = usage.find("\n  --"); at != std::string::npos; at = usage.find("\n  --", at + 1)) {
    std::string option = usage.substr(at + 3, usage.find(' ', at + 3) - at - 3);
    // One blank after the option means a value name follows, two mean the help text does. In
    // "--effort D" the character after the blank is D, so a value is passed.
    const bool takesValue = usage[at + 3 + option.size() + 1] != ' ';
    // A value every option takes, but for those whose least value is above 1.
    const std::string value = option == "--resolve-below" ? "20"
                              : option == "--targets"     ? "10000"
                              : option == "--bits"        ? "1024"
                                                          : "1";
    // Each option is parsed alone, so one that is accepted only together with another would fail
    // here.
    EXPECT_EQ(
        Parse(takesValue ? std::vector<std::string>{option, value} : std::vector<std::string>{option}).reason,
        "")
        << option;
  }
}

// Every help text of the usage starts in one column, two blanks or more after the widest
// head, on its first line and on every line it is continued on.
TEST(CommandLine, UsageHelpTextsStartInOneColumn) {
  const std::string usage = UsageText();
  std::vector<size_t> columns;
  size_t heads = 0;
  bool inHelp = false;  // the line before was a head or a help text's line
  for (size_t start = 0; start < usage.size();) {
    const size_t end = usage.find('\n', start);
    const std::string line = usage.substr(start, end - start);
    start = end + 1;
    if (line.starts_with("  --") || line.starts_with("  aliquest")) {
      // The search starts past the indent, and the first double blank ends the head, as a head has
      // only single blanks inside. For "  --effort D  text" the gap is at 12 and the column is 14.
      const size_t gap = line.find("  ", 2);
      // Stops the test, where an EXPECT would go on and record a column for a head that has no
      // help text beside it.
      ASSERT_NE(gap, std::string::npos) << line;
      columns.push_back(line.find_first_not_of(' ', gap));
      ++heads;
      inHelp = true;
    } else if (inHelp && line.starts_with("   ")) {
      // A line indented by three blanks or more counts as continued help only straight after a
      // head or another such line; any other line ends the run, so indented text elsewhere is not
      // measured.
      columns.push_back(line.find_first_not_of(' '));
    } else {
      inHelp = false;
    }
  }
  // Guards against a passing test that measured nothing: if the heads were no longer recognised,
  // the comparison below would have no columns to check.
  EXPECT_GE(heads, 15u) << usage;
  for (size_t column : columns) EXPECT_EQ(column, columns.front()) << usage;
}

}  // namespace

namespace {

TEST(CommandLine, TheNumberFieldSievesOptions) {
  // Mixes both ways of giving a value, as the next argument and after an equals sign. Only the
  // first equals sign splits option from value, so a KEY=VALUE setting keeps its own. The server
  // option takes no value, so the argument after it is read as an option again.
  const Parsed taken =
      Parse({"--cado-nfs", "/opt/cado/cado-nfs.py", "--nfs-digits", "100", "--nfs-server", "--nfs-setting",
             "server.port=8001", "--nfs-setting=server.whitelist=10.0.0.0/8"});
  EXPECT_EQ(taken.reason, "");
  EXPECT_TRUE(taken.line.cadoNfsGiven);
  EXPECT_EQ(taken.line.settings.cadoNfs, "/opt/cado/cado-nfs.py");
  EXPECT_EQ(taken.line.settings.nfsDigits, 100);
  EXPECT_TRUE(taken.line.settings.nfsServer);
  // Repeated settings add up in the order given, unlike --effort, where the last one counts.
  EXPECT_EQ(taken.line.settings.nfsSettings,
            (std::vector<std::string>{"server.port=8001", "server.whitelist=10.0.0.0/8"}));
  // The word none leaves the path empty but still counts as given, which tells it apart from a
  // command line without the option.
  const Parsed none = Parse({"--cado-nfs", "none"});
  EXPECT_TRUE(none.line.cadoNfsGiven);
  EXPECT_EQ(none.line.settings.cadoNfs, "") << "none: never";
  const Parsed defaults = Parse({});
  EXPECT_FALSE(defaults.line.cadoNfsGiven);
  EXPECT_EQ(defaults.line.settings.nfsDigits, DefaultRunNfsDigits);

  struct Case {
    std::vector<std::string> arguments;
    const char* reason;
  } refused[] = {
      {{"--cado-nfs"}, "--cado-nfs needs a value PATH"},
      {{"--cado-nfs="}, "--cado-nfs needs the path"},
      {{"--nfs-digits", "0"}, "from 1 to 1000"},
      {{"--nfs-digits", "1001"}, "from 1 to 1000"},
      {{"--nfs-digits", "x"}, "not 'x'"},
      {{"--nfs-server=yes"}, "--nfs-server takes no value"},
      {{"--nfs-setting="}, "--nfs-setting needs KEY=VALUE"},
  };
  // Same partial match as in the first test; 0 and 1001 are the values just outside 1 to 1000.
  for (const Case& c : refused) {
    const Parsed parsed = Parse(c.arguments);
    EXPECT_NE(parsed.reason.find(c.reason), std::string::npos)
        << testing::PrintToString(c.arguments) << " gave \"" << parsed.reason << '"';
  }
}

}  // namespace
