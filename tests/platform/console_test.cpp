// The console text stream on the virtual screen, numbers with widths, the line input.
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/runtime_error.h"
#include "tests/support/scripted_console.h"

namespace {

// The steps build on each other: each write starts where the last one left the cursor, so
// reordering them changes the expected positions.
TEST(TextStream, ControlCharactersWrapAndScroll) {
  StartScriptedConsole("");
  ConsoleWrite("abc\rX");
  EXPECT_EQ(ScreenRowText(0).substr(0, 4), "Xbc ");
  EXPECT_EQ(CursorColumn(), 1);
  ConsoleWrite("\b\b\b");  // Backspace stops at column 0
  EXPECT_EQ(CursorColumn(), 0);
  ConsoleWrite("\n");
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 0);

  SetCursor(3, 78);
  ConsoleWrite("12");  // column 79 filled: the cursor wraps at once
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(CursorColumn(), 0);

  SetCursor(24, 79);
  // The marker goes in after SetCursor and before the write. Found at row 0 afterwards, it shows
  // the whole screen moved up by one.
  ScreenPutCell(1, 0, '#');
  ConsoleWrite("z");  // the last cell: the screen scrolls, the cursor stays on row 24
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(CursorColumn(), 0);
  EXPECT_EQ(ScreenCellCharacter(23, 79), 'z');
  EXPECT_EQ(ScreenCellCharacter(0, 0), '#');
  EXPECT_EQ(ScreenRowText(24), std::string(80, ' '));

  // Two line feeds on the bottom row scroll twice, taking the z from row 23 to row 21.
  ConsoleWrite("\r\n\r\n");
  EXPECT_EQ(ScreenCellCharacter(21, 79), 'z');
}

TEST(TextStream, NumbersWithWidths) {
  struct Case {
    int64_t value;
    int width;
    // The width is a minimum: 123456 in width 4 keeps all its digits. A negative width adds no
    // padding, where printf would left-justify.
    const char* text;
  } ints[] = {
      {20, 4, "  20"}, {-3, 4, "  -3"}, {1, 0, "1"}, {123456, 4, "123456"}, {-2147483648LL, 0, "-2147483648"},
      {7, -5, "7"}};
  for (const auto& c : ints) {
    StartScriptedConsole("");
    ConsoleWriteInt(c.value, c.width);
    EXPECT_EQ(ScriptedTranscript(), c.text);
  }
  struct RealCase {
    double value;
    int width, decimals;
    // The double nearest 0.005 lies slightly above it and rounds up to 0.01; -1.25 is exact, and
    // the tie goes to the even digit, -1.2.
    const char* text;
  } reals[] = {{3.14159, 8, 2, "    3.14"},
               {12.5, 0, 3, "12.500"},
               {0.005, 6, 2, "  0.01"},
               {-1.25, 0, 1, "-1.2"},
               {100.0, 5, 0, "  100"}};
  for (const auto& c : reals) {
    StartScriptedConsole("");
    ConsoleWriteReal(c.value, c.width, c.decimals);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%*.*f", c.width, c.decimals, c.value);
    EXPECT_EQ(ScriptedTranscript(), expected);
    EXPECT_STREQ(expected, c.text);
  }
}

TEST(LineInput, EditingAndLimits) {
  // The literal is split because a hex escape would take the following a, b, c or d as further
  // digits.
  StartScriptedConsole(
      "\x7f"
      "ab\x7f\x7f\x7f"
      "cd\x1b\x01\n");
  EXPECT_EQ(ConsoleReadLine(), "cd");  // Backspace on an empty line does nothing; control keys are dropped

  // Of 300 characters 255 are kept, and each of the other 45 rings the bell.
  StartScriptedConsole(std::string(300, 'a') + "\n");
  std::string line = ConsoleReadLine();
  EXPECT_EQ(line, std::string(255, 'a'));
  std::string transcript = ScriptedTranscript();
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), '\a'), 45);

  StartScriptedConsole("abcdef\n");
  EXPECT_EQ(ConsoleReadLine(3), "abc");
}

TEST(LineInput, LineEndsAndEndOfInput) {
  // The pair \r\n must count as one line end, or an empty line would come between a and b.
  StartScriptedConsole("a\r\nb\rc\n\nd");
  EXPECT_EQ(ConsoleReadLine(), "a");
  EXPECT_EQ(ConsoleReadLine(), "b");
  EXPECT_EQ(ConsoleReadLine(), "c");
  EXPECT_EQ(ConsoleReadLine(), "");
  EXPECT_EQ(ConsoleReadLine(), "d");  // a last line without its line end
  try {
    ConsoleReadLine();
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number, 100);
  }
}

TEST(KeyReads, EndOfInput) {
  StartScriptedConsole("x");
  EXPECT_EQ(ConsoleReadKey(), 'x');
  // At the end of input these two return no value, while ConsoleReadKey throws error 100.
  EXPECT_FALSE(ConsoleWaitKeyEvent().has_value());
  EXPECT_FALSE(ConsolePollKey().has_value());
  try {
    ConsoleReadKey();
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number, 100);
  }
}

}  // namespace
