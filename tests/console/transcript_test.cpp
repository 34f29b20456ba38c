// The transcript of the stream back end with both kinds of writers (through the scripted
// console, which shares it).
#include <gtest/gtest.h>

#include <functional>

#include "console/console_primitives.h"
#include "platform/console.h"
#include "tests/support/scripted_console.h"

namespace {

void WaitForKey() { ConsoleWaitKeyEvent(); }  // a wait for input at the end of the keys

struct Case {
  const char* name;
  std::function<void()> write;
  std::string transcript;
};

TEST(StreamTranscript, Rules) {
  const std::string x80(80, 'x'), x100(100, 'x');
  const Case cases[] = {
      {"prompt shown at a wait",
       [] {
         ConsoleWrite("Name: ");
         WaitForKey();
       },
       "Name: "},
      {"trailing blanks stay", [] { ConsoleWriteLine("ab  "); }, "ab  \n"},
      {"empty line",
       [] {
         ConsoleWriteLine("a");
         ConsoleWriteLineEnd();
         ConsoleWriteLine("b");
       },
       "a\n\nb\n"},
      {"long stream line is joined", [&] { ConsoleWriteLine(x100); }, x100 + "\n"},
      {"80 characters and a line end",
       [&] {
         ConsoleWriteLine(x80);
         ConsoleWriteLine("y");
       },
       x80 + "\ny\n"},
      {"ScreenWrite across rows is joined",
       [&] {
         ScreenWrite(x100);
         ScreenWriteLine("!");
       },
       x100 + "!\n"},
      {"ScreenWriteLine of a full row",
       [&] {
         ScreenWriteLine(x80);
         ScreenWriteLine("y");
       },
       x80 + "\ny\n"},
      {"writers share a line",
       [] {
         ScreenWrite("2^");
         ConsoleWriteInt(3);
         ScreenWrite(" * 5");
         ConsoleWriteLineEnd();
       },
       "2^3 * 5\n"},
      {"carriage return without a wait",
       [] {
         ConsoleWrite("abc\rX");
         ConsoleWriteLineEnd();
       },
       "Xbc\n"},
      {"change after a wait is written again",
       [] {
         ConsoleWrite("0    records updated.");
         WaitForKey();
         SetCursor(0, 0);
         ConsoleWrite("12");
         ConsoleWriteLineEnd();
       },
       "0    records updated.\r12   records updated.\n"},
      {"growth after a wait is appended",
       [] {
         ConsoleWrite("Lower: ");
         WaitForKey();
         ConsoleWriteLine("5");
       },
       "Lower: 5\n"},
      {"bell in order",
       [] {
         ConsoleWrite("a");
         ConsoleBell();
         ConsoleWriteLine("b");
       },
       "\aab\n"},
      {"flush without a wait writes nothing",
       [] {
         ConsoleWrite("a");
         ConsoleFlush();
       },
       "a"},
      {"jumping back up and down again",
       [] {
         ConsoleWriteLine("one");
         ConsoleWrite("two");
         SetCursor(0, 3);
         SetCursor(1, 3);
         ConsoleWriteLineEnd();
       },
       "one\ntwo\n"},
  };
  for (const Case& c : cases) {
    StartScriptedConsole("");
    c.write();
    EXPECT_EQ(ScriptedTranscript(), c.transcript) << c.name;
  }
}

TEST(StreamTranscript, ScrollingKeepsEveryLineInOrder) {
  StartScriptedConsole("");
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    std::string line = "line " + std::to_string(i);
    if (i % 7 == 3) line += std::string(90, '-');  // some joined lines, also at the bottom
    if (i % 2 == 0)
      ConsoleWriteLine(line);
    else
      ScreenWriteLine(line);
    expected += line + "\n";
  }
  EXPECT_EQ(ScriptedTranscript(), expected);
}

TEST(StreamTranscript, ScrollAwayOfARowNotYetWritten) {
  // Text put straight into a row that the cursor never leaves is written when it scrolls away.
  StartScriptedConsole("");
  SetCursor(10, 0);  // leaves the empty row 0: an empty line
  ScreenPutCell(5, 0, 'T');
  ScreenScrollUp(6);
  EXPECT_EQ(ScriptedTranscript(), "\nT\n");
}

TEST(StreamTranscript, RewritingInPlaceDoesNotGrowTheTranscript) {
  StartScriptedConsole("");
  ConsoleWrite("Progress: ");
  WaitForKey();
  for (int i = 0; i <= 200000; ++i) {
    SetCursor(0, 10);
    ConsoleWriteInt(i);
    ConsoleFlush();
  }
  ConsoleWriteLineEnd();
  EXPECT_EQ(ScriptedTranscript(), "Progress: 200000\n");
}

TEST(StreamTranscript, TypedLineIsEchoed) {
  StartScriptedConsole(
      "ab\x7f"
      "c\n");
  ConsoleWrite("> ");
  EXPECT_EQ(ConsoleReadLine(), "ac");
  // Each key waits, so the row is written as it grows; the Backspace is a change.
  EXPECT_EQ(ScriptedTranscript(), "> ab\r> a \r> ac\n");
}

TEST(StreamTranscript, CellAtTheTopLeftAfterTheLastCellScrolledAway) {
  // The last cell written (row 0, column 79) has scrolled off the screen: a cell at row 0,
  // column 0 continues nothing, and the rows below keep their own lengths.
  StartScriptedConsole("");
  ScreenPutCell(0, 79, 'a');
  ScreenScrollUp(1);
  ScreenPutCell(0, 0, 'b');
  SetCursor(24, 0);
  ScreenPutCell(24, 0, 'c');
  SetCursor(24, 1);
  WaitForKey();
  EXPECT_EQ(ScriptedTranscript(), std::string(79, ' ') + "a\nb\nc");
}

}  // namespace
