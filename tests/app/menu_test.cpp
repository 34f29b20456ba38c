// The command menu, the help screen and the parameters screen.
#include "app/menu.h"

#include <gtest/gtest.h>

#include "console/parameters.h"
#include "platform/runtime_error.h"
#include "tests/support/screen_texts.h"
#include "tests/support/scripted_console.h"

namespace {

// Feeds scripted keys to the menu and the parameters screen and compares the whole transcript,
// prompts and bells included. The two stub commands print nothing and append a letter to this
// string, so a test can tell which ran and in what order. The screen tests work on the global
// parameters instead.
std::string calls;
void CommandA() { calls += 'A'; }
void CommandX() { calls += 'X'; }
const MenuCommand commands[] = {{'A', CommandA}, {'X', CommandX}, {'H', ShowHelp}, {'?', ShowHelp}};

// The log is emptied and the script installed before the menu starts, because the menu reads its
// keys from that script. The 4 must match the number of entries in the table above.
std::string RunMenu(const char* keys) {
  calls.clear();
  StartScriptedConsole(keys);
  CommandMenu(commands, 4);
  return ScriptedTranscript();
}

// Five prompts: one for each of the four commands and one for the q that leaves.
TEST(CommandMenu, KeysOfBothCasesReachTheirCommand) {
  EXPECT_EQ(RunMenu("aAxXq"), "> > > > > ");
  EXPECT_EQ(calls, "AAXX");
}

TEST(CommandMenu, OtherKeysRingTheBellAndTheMenuWaits) {
  // Five rejected keys give five bells and no new prompt. The literal is split because \x1b
  // followed directly by a would be read as one longer hex escape.
  EXPECT_EQ(RunMenu("1 \rz\x1b"
                    "aQ"),
            "> \a\a\a\a\a> ");
  EXPECT_EQ(calls, "A");
}

TEST(CommandMenu, EndOfInputEndsTheMenu) {
  EXPECT_EQ(RunMenu("a"), "> > ");
  EXPECT_EQ(calls, "A");
}

TEST(CommandMenu, HelpFromThePromptCompletesItsLine) {
  std::string expected = std::string("> ") + helpScreenLines + "> ";
  EXPECT_EQ(RunMenu("hq"), expected);
  EXPECT_EQ(RunMenu("?q"), expected);
}

// EditParameters writes to a global, so the defaults are restored on both sides of a test and no
// edited value leaks into another.
class ParametersScreen : public ::testing::Test {
 protected:
  void SetUp() override { parameters = Parameters{}; }
  void TearDown() override { parameters = Parameters{}; }
};

std::string ScreenText() { return defaultParametersScreen; }

TEST_F(ParametersScreen, DefaultsAndEnter) {
  StartScriptedConsole("09x\r");
  EditParameters();
  EXPECT_EQ(ScriptedTranscript(), ScreenText() + "\a\a\a \n");
}

// The first key picks the field, the text up to \n is the value and the last \r leaves the screen.
// Thus 15000 means field 1 with 5000, stored as 1000, while -1 wraps to 65535 and 65537 to 1. A $
// starts hexadecimal, and blank lines before the number are skipped.
TEST_F(ParametersScreen, StoredValues) {
  struct Case {
    const char* keys;
    uint16_t Parameters::*field;
    int expected;
  } cases[] = {
      {"15000\n\r", &Parameters::seedCount, 1000},   {"1-1\n\r", &Parameters::seedCount, 65535},
      {"1999\n\r", &Parameters::seedCount, 999},     {"265536\n\r", &Parameters::initialShift, 0},
      {"2-1\n\r", &Parameters::initialShift, 65535}, {"3$1F\n\r", &Parameters::initialValue, 31},
      {"40\n\r", &Parameters::gcdPeriod, 0},         {"565537\n\r", &Parameters::chainfileSaved, 1},
      {"6  7 8\n\r", &Parameters::saveInterval, 7},  {"8\n\n9\n\r", &Parameters::shiftBound, 9},
  };
  for (const Case& c : cases) {
    parameters = Parameters{};
    StartScriptedConsole(c.keys);
    EditParameters();
    EXPECT_EQ(parameters.*c.field, c.expected) << c.keys;
  }
  // Kept out of the table because this field holds values beyond uint16_t; the second edit in one
  // visit replaces the first.
  parameters = Parameters{};
  StartScriptedConsole("7-3\n7-100000\n\r");
  EditParameters();
  EXPECT_EQ(parameters.startCounting, -100000);
}

TEST_F(ParametersScreen, ChangedValueIsShownOnTheRepeatedScreen) {
  StartScriptedConsole("7-3\n\r");
  EditParameters();
  std::string shown = ScreenText();
  // Both texts are 26 characters long, as the number is right-aligned, so the rest of the screen
  // stays in place.
  shown.replace(shown.find("[7] Start counting:      1"), 26, "[7] Start counting:     -3");
  EXPECT_EQ(ScriptedTranscript(), ScreenText() + "\nEnter new value: -3\n" + shown + " \n");
}

// After the field key 1, the second text is 2147483648, one more than a signed 32-bit number
// holds. The field must keep its default of 20.
TEST_F(ParametersScreen, TextThatIsNoNumberEndsWithError106) {
  for (const char* keys : {"1abc\n", "12147483648\n"}) {
    StartScriptedConsole(keys);
    try {
      EditParameters();
      FAIL() << "no error for " << keys;
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number, 106);
    }
    EXPECT_EQ(parameters.seedCount, 20);
  }
}

}  // namespace
