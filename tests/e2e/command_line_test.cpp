// The command line as scripts meet it: usage errors and their status, the menu with options,
// and --factor lines checked by multiplying their parts back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/literal_bignum.h"
#include "tests/support/run_program.h"
#include "tests/support/screen_texts.h"

namespace {

class CommandLineProgram : public ::testing::Test {
 protected:
  TempFolder folder;
  ProgramRun Run(const std::vector<std::string>& arguments, std::string_view input = "") {
    return RunAliquest(arguments, input, folder.path());
  }
};

TEST_F(CommandLineProgram, UsageErrorsGiveOneReasonLineAndTheUsageAndStatus64) {
  const std::vector<std::vector<std::string>> cases = {
      {"--threads"},
      {"--threads", "0"},
      {"--effort", "x"},
      {"--nonsense"},
      {"-x"},
      {"--factor"},
      {"--factor", "1"},
      {"--factor", "12", "twelve"},
      {"--factor", "0x1F"},
      {"--factor", "-3"},
      {"--factor",  // 2^512
       "13407807929942597099574024998205846127479365820592393377723561443721764030073546976801874298166903427"
       "690031858186486050853753882811946569946433649006084096"},
  };
  for (const auto& arguments : cases) {
    const ProgramRun run = Run(arguments, "q");
    const std::string name = testing::PrintToString(arguments);
    EXPECT_EQ(run.exitCode, 64) << name;
    EXPECT_EQ(run.transcript, "") << name;  // nothing factored, no menu, before the refusal
    ASSERT_TRUE(run.errors.starts_with("aliquest: ")) << name << run.errors;
    const size_t lineEnd = run.errors.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << name;
    EXPECT_TRUE(run.errors.substr(lineEnd + 1).starts_with("Usage: aliquest")) << name << run.errors;
  }
}

TEST_F(CommandLineProgram, OnlyTheFirstFileIsLookedAt) {
  // Words after FILE are ignored: the run is on FILE alone, here a missing one (DOS error 2).
  const ProgramRun run = Run({"missing.dat", "other.dat", "--threads", "x"}, "");
  EXPECT_EQ(run.exitCode, 2) << run.transcript << run.errors;
  EXPECT_NE(run.transcript.find("Runtime error 002 at "), std::string::npos) << run.transcript;
  EXPECT_EQ(run.errors, "");
}

TEST_F(CommandLineProgram, HelpListsEveryOptionOnStandardOutput) {
  const ProgramRun run = Run({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  for (const char* option : {"--threads N", "--effort D", "--factor", "--help", "--version"})
    EXPECT_NE(run.transcript.find(std::string("\n  ") + option), std::string::npos) << option;
}

TEST_F(CommandLineProgram, OptionsWithoutFileStartTheMenuAndFileFailuresKeepTheirReport) {
  const ProgramRun menu = Run({"--threads", "4", "--effort=20"}, "q");
  EXPECT_EQ(menu.exitCode, 0);
  EXPECT_EQ(menu.transcript, menuStartText);
  // After "--" an option's name is a FILE; a missing one is still DOS error 2.
  const ProgramRun missing = Run({"--threads", "2", "--", "--threads"}, "");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.transcript.find("Runtime error 002 at "), std::string::npos) << missing.transcript;
}

// One --factor output line taken apart: the number, its parts and their exponents.
struct FactorLine {
  std::string number;
  std::vector<std::string> parts;  // as printed, parentheses kept
  std::vector<unsigned> exponents;
};

FactorLine ParseLine(const std::string& text) {
  FactorLine line;
  const size_t equals = text.find(" = ");
  EXPECT_NE(equals, std::string::npos) << text;
  line.number = text.substr(0, equals);
  std::string rest = text.substr(equals + 3) + " * ";
  for (size_t at = 0, next; (next = rest.find(" * ", at)) != std::string::npos; at = next + 3) {
    std::string part = rest.substr(at, next - at);
    unsigned exponent = 1;
    if (const size_t caret = part.find('^'); caret != std::string::npos) {
      exponent = static_cast<unsigned>(std::stoul(part.substr(caret + 1)));
      EXPECT_GT(exponent, 1u) << text;  // an exponent of 1 is never written
      part.resize(caret);
    }
    line.parts.push_back(part);
    line.exponents.push_back(exponent);
  }
  return line;
}

std::string Unwrapped(const std::string& part) {
  return part.front() == '(' ? part.substr(1, part.size() - 2) : part;
}

// The product of the parts, by the word-by-word reference arithmetic.
std::string ProductOf(const FactorLine& line) {
  BigNumber product;
  literal::DecimalToBig("1", product);
  for (size_t i = 0; i < line.parts.size(); ++i) {
    BigNumber part;
    EXPECT_TRUE(literal::DecimalToBig(Unwrapped(line.parts[i]), part));
    for (unsigned e = 0; e < line.exponents[i]; ++e) literal::MultiplyBig(product, part, product);
  }
  return literal::BigToDecimal(product);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// Each number is a product of known primes (2^31 - 1, 2^61 - 1, 2^89 - 1 and 2^127 - 1 are
// Mersenne primes; 1000003, 1000033, 7919 and 7927 are primes): the line must show exactly
// those primes, ascending, with their exponents.
struct Known {
  const char* number;
  std::vector<std::string> primes;  // ascending, with repeats for the exponent
};
const Known knownNumbers[] = {
    {"2", {"2"}},
    {"15620158319616",  // 2^10 * 3^5 * 7919 * 7927
     {"2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "3", "3", "3", "3", "3", "7919", "7927"}},
    {"170147308559917785786616098400254920622678698466973",  // 1000003 * 1000033 * (2^127 - 1)
     {"1000003", "1000033", "170141183460469231731687303715884105727"}},
    {"4951760154835678088235319297", {"2147483647", "2305843009213693951"}},
};

void ExpectKnownLine(const std::string& text, const Known& known) {
  const FactorLine line = ParseLine(text);
  EXPECT_EQ(line.number, known.number);
  EXPECT_EQ(ProductOf(line), known.number) << text;
  std::vector<std::string> primes;
  for (size_t i = 0; i < line.parts.size(); ++i) {
    EXPECT_NE(line.parts[i].front(), '(') << text;
    primes.insert(primes.end(), line.exponents[i], line.parts[i]);
  }
  EXPECT_EQ(primes, known.primes) << text;
}

TEST_F(CommandLineProgram, FactorPrintsTheKnownPrimesAscendingAndExits0) {
  std::vector<std::string> arguments = {"--factor"};
  for (const Known& known : knownNumbers) arguments.push_back(known.number);
  const ProgramRun run = Run(arguments);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const std::vector<std::string> lines = Lines(run.transcript);
  ASSERT_EQ(lines.size(), std::size(knownNumbers)) << run.transcript;
  for (size_t i = 0; i < lines.size(); ++i) ExpectKnownLine(lines[i], knownNumbers[i]);
}

TEST_F(CommandLineProgram, FactorReadsStandardInputWhereTheOperandIsADash) {
  const ProgramRun run =
      Run({"--threads", "2", "--factor", "2", "-", "4951760154835678088235319297"},
          "15620158319616\r\n\n   170147308559917785786616098400254920622678698466973  \n");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const std::vector<std::string> lines = Lines(run.transcript);
  ASSERT_EQ(lines.size(), 4u) << run.transcript;
  for (size_t i = 0; i < lines.size(); ++i) ExpectKnownLine(lines[i], knownNumbers[i]);
}

TEST_F(CommandLineProgram, FactorStopsAtALineOfStandardInputThatIsNoNumberWithStatus65) {
  const ProgramRun run = Run({"--factor", "-"}, "2\nseven\n15620158319616\n");
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(Lines(run.transcript), std::vector<std::string>{"2 = 2"});
  EXPECT_TRUE(run.errors.starts_with("aliquest: standard input, line 2: 'seven'")) << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

// A refused number is quoted by its start: a line of a megabyte is not echoed back whole.
TEST_F(CommandLineProgram, AFactorOperandThatIsNoNumberIsQuotedByItsStart) {
  const std::string longLine = std::string(1 << 20, '7') + "x";
  const std::string shortLine = std::string(100, '7') + "x";
  const struct {
    std::vector<std::string> arguments;
    std::string input;
    int exitCode;
    std::string quoted;
  } cases[] = {
      {{"--factor", "-"},
       "2\n" + longLine + "\n",
       65,
       "aliquest: standard input, line 2: '" + std::string(100, '7') + "...' is not "},
      {{"--factor", "-"},
       "2\n" + shortLine + "\n",
       65,
       "aliquest: standard input, line 2: '" + shortLine.substr(0, 100) + "...' is not "},
      {{"--factor", std::string(100000, '9') + "x"},
       "",
       64,
       "aliquest: '" + std::string(100, '9') + "...' is not "},
      {{"--factor", shortLine.substr(1)}, "", 64, "aliquest: '" + shortLine.substr(1) + "' is not "},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Run(c.arguments, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.errors.starts_with(c.quoted)) << run.errors.substr(0, 300);
    EXPECT_LT(run.errors.find('\n'), 300u);
  }
}

// The program's own terminal is 80 columns wide: a longer help line would wrap mid-word.
TEST_F(CommandLineProgram, HelpFitsAnEightyColumnTerminal) {
  const ProgramRun run = Run({"--help"});
  ASSERT_EQ(run.exitCode, 0);
  size_t options = 0;
  for (const std::string& line : Lines(run.transcript)) {
    EXPECT_LE(line.size(), 79u) << line;
    if (line.starts_with("  --")) ++options;
  }
  EXPECT_GE(options, 12u) << run.transcript;  // every option keeps its own line
}

// Standard output on a full disk: what a script would have read is lost, so the run must not
// end as if it had been written (run-time error 101, a write that cannot be completed).
TEST_F(CommandLineProgram, AnswersThatCannotBeWrittenToStandardOutputEndInError101) {
  folder.Write("12", "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--factor", "12"}, ""}, {{"--factor", "-"}, "1000000007\n"},
      {{"--help"}, ""},         {{"--version"}, ""},
      {{"--elf", "12"}, ""},    {{"--plot", "12"}, ""},
  };
  for (const auto& [arguments, input] : cases) {
    const ProgramRun run = RunAliquestWritingTo(arguments, input, folder.path(), "/dev/full");
    EXPECT_EQ(run.exitCode, 101) << testing::PrintToString(arguments) << run.errors;
  }
}

// 2^2 * 3 * (2^61 - 1) * (2^89 - 1): past trial division only the factoring's reach decides how
// far it gets. Whatever it finds must be prime and multiply back; a composite part left shows in
// parentheses and gives status 1.
TEST_F(CommandLineProgram, FactorShowsACompositePartLeftInParenthesesWithStatus1) {
  const std::string number = "17126972312471518565271791370011543876633886732";
  const std::vector<std::string> primes = {"2", "3", "2305843009213693951", "618970019642690137449562111"};
  const ProgramRun run = Run({"--factor", number});
  const std::vector<std::string> lines = Lines(run.transcript);
  ASSERT_EQ(lines.size(), 1u) << run.transcript;
  const FactorLine line = ParseLine(lines[0]);
  EXPECT_EQ(line.number, number);
  EXPECT_EQ(ProductOf(line), number) << lines[0];
  ASSERT_GE(line.parts.size(), 3u) << lines[0];
  EXPECT_EQ(line.parts[0], "2");
  EXPECT_EQ(line.exponents[0], 2u);
  EXPECT_EQ(line.parts[1], "3");
  bool composite = false;
  for (size_t i = 2; i < line.parts.size(); ++i) {
    if (line.parts[i].front() == '(') {
      composite = true;
      EXPECT_EQ(std::count(primes.begin(), primes.end(), Unwrapped(line.parts[i])), 0) << lines[0];
    } else {
      EXPECT_FALSE(composite) << "a prime after a composite part: " << lines[0];
      EXPECT_EQ(std::count(primes.begin(), primes.end(), line.parts[i]), 1) << lines[0];
    }
  }
  EXPECT_EQ(run.exitCode, composite ? 1 : 0);
}

}  // namespace
