// The program as a user meets it in a pipe: start, menu, help, parameters, ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "tests/support/run_program.h"
#include "tests/support/screen_texts.h"

namespace {

const std::string start = menuStartText;

const std::string help = std::string(helpScreenLines) + "> ";

class Program : public ::testing::Test {
 protected:
  TempFolder folder;
  ProgramRun Run(std::string_view input, const std::vector<std::string>& arguments = {}) {
    return RunAliquest(arguments, input, folder.path());
  }
};

TEST_F(Program, MenuHelpAndQuit) {
  struct Case {
    const char* input;
    std::string transcript;
  } cases[] = {
      {"hq", std::string(start) + help},
      {"?Q", std::string(start) + help},
      {"q", start},
      {"", start},  // end of input at the menu is q
      // Refused keys ring the bell and write nothing else; CR LF is one Enter.
      {"1 \r\nzq", std::string(start) + "\a\a\a\a"},
      {"\x1b[Bq", std::string(start) + "\a\a\a"},  // a pipe has no escape sequences
  };
  for (const Case& c : cases) {
    ProgramRun run = Run(c.input);
    EXPECT_EQ(run.transcript, c.transcript) << c.input;
    EXPECT_EQ(run.exitCode, 0) << c.input;
  }
}

TEST_F(Program, ParametersScreenShowsChangedValues) {
  ProgramRun run =
      Run("p\r"
          "p15000\n\r"
          "p1-1\n7-3\n265536\n3$1F\n\rq");
  EXPECT_EQ(run.exitCode, 0);
  const std::string screen = std::string(defaultParametersScreen) + " \n> ";
  EXPECT_EQ(run.transcript.substr(0, start.size() + screen.size()), start + screen);
  for (const char* shown :
       {"[1] Number of seeds:  1000\n", "[1] Number of seeds:  65535\n", "[7] Start counting:     -3\n",
        "[2] Initial shift:  0\n", "[3] Initial value:  31\n", "Enter new value: $1F\n"})
    EXPECT_NE(run.transcript.find(shown), std::string::npos) << shown;
  EXPECT_TRUE(
      run.transcript.ends_with("[8] Upper bound for shift: 5\n \n"
                               "Type 1 - 8 to change, <RET> to quit:  \n> "));
}

TEST_F(Program, TextThatIsNoNumberEndsWithTheReport) {
  const std::regex report(
      "Enter new value: (abc|2147483648)\nRuntime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$");
  std::string reports[2];
  int i = 0;
  for (const char* input : {"p1abc\nq", "p22147483648\nq"}) {
    ProgramRun run = Run(input);
    EXPECT_EQ(run.exitCode, 106) << input;
    EXPECT_TRUE(std::regex_search(run.transcript, report)) << run.transcript;
    reports[i++] = run.transcript.substr(run.transcript.rfind("Runtime"));
  }
  // The same failure is reported at the same place.
  EXPECT_EQ(reports[0], reports[1]);
}

TEST_F(Program, EndOfInputInsideADialogueIsError100) {
  ProgramRun run = Run("p1");
  EXPECT_EQ(run.exitCode, 100);
  // The report starts a line of its own after the unfinished prompt.
  EXPECT_TRUE(std::regex_search(
      run.transcript, std::regex("Enter new value: \nRuntime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$")))
      << run.transcript;
}

TEST_F(Program, SignalsEndWith128PlusTheirNumber) {
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    ProgramRun run = RunAliquestUntil({}, "p", folder.path(), "<RET> to quit: ", signalNumber);
    EXPECT_EQ(run.exitCode, 128 + signalNumber);
    EXPECT_TRUE(
        run.transcript.ends_with("[8] Upper bound for shift: 5\n \nType 1 - 8 to change, <RET> to quit: "))
        << run.transcript;
  }
}

TEST_F(Program, MissingRecordFileOnTheCommandLineIsError2) {
  ProgramRun run = Run("q", {"missing.dat"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(
      std::regex_match(run.transcript, std::regex(" \nRuntime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
      << run.transcript;
  run = Run("q", {"nofolder/missing.dat"});
  EXPECT_EQ(run.exitCode, 3);
}

TEST_F(Program, HelpAndVersionOptions) {
  ProgramRun help = Run("", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.transcript.starts_with("Usage: aliquest")) << help.transcript;
  ProgramRun version = Run("", {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(std::regex_match(version.transcript, std::regex("aliquest [0-9.]+\n")));
  // A record file of that name is still reachable with a path.
  ProgramRun file = Run("", {"./--help"});
  EXPECT_EQ(file.exitCode, 2);
}

}  // namespace
