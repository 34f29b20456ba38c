// Key sets, the key reader and the direct screen writers.
#include "console/console_primitives.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/runtime_error.h"
#include "tests/support/fake_keys.h"
#include "tests/support/scripted_console.h"

namespace {

// Taking ints lets a case list codes that are awkward in a string literal, such as 13 or 255. The
// cast keeps the byte: 255 may be stored as -1 where char is signed, but it is still the same
// element of the set.
KeySet Bytes(std::initializer_list<int> bytes) {
  KeySet set;
  for (int b : bytes) set.push_back(static_cast<char>(b));
  return set;
}

// A set is read left to right: two equal bytes followed by a third form a range, 255 accepts every
// value, and anything else is a single. So '1', '1', '8', 13 means the digits 1 to 8 plus Enter.
// The value 213 must stay outside that set, because it is how a Ctrl+M is reported.
TEST(KeySet, ElementsAreSinglesRangesAndAnyKey) {
  struct Case {
    KeySet set;
    int value;
    bool accepted;
  } cases[] = {
      {"yYnN", 'n', true},
      {"yYnN", 'x', false},
      {Bytes({'1', '1', '8', 13}), '1', true},
      {Bytes({'1', '1', '8', 13}), '8', true},
      {Bytes({'1', '1', '8', 13}), '5', true},
      {Bytes({'1', '1', '8', 13}), '0', false},
      {Bytes({'1', '1', '8', 13}), '9', false},
      {Bytes({'1', '1', '8', 13}), 13, true},
      {Bytes({'1', '1', '8', 13}), 213, false},
      // A range given high to low covers the same values.
      {Bytes({'8', '8', '1'}), '4', true},
      // First two bytes equal: a range with the third byte, not one key listed twice.
      {"aaz", 'm', true},
      {"aaz", 'A', false},
      // Two equal bytes at the end have no third: two singles, nothing after the set read.
      {"xaa", 'a', true},
      {"xaa", 'b', false},
      // Only the range's own bytes: after "aac" the 'e' is a single.
      {"aace", 'd', false},
      {"aace", 'e', true},
      {Bytes({255}), 0, true},
      {Bytes({255}), 200, true},
      {Bytes({'q', 255}), 'z', true},
      {"", 'a', false},
      {"", 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeySetAccepts(c.set, static_cast<uint8_t>(c.value)), c.accepted)
        << "set \"" << c.set << "\" value " << c.value;
}

// 'x', F1 (character 0, refused because the extended set is empty) and Enter each ring once before
// 'n' is taken. The transcript holds three bells and no 'n', so echoing the accepted key is left
// to the caller.
TEST(ReadKeyFromSet, RefusedKeysRingTheBellOnly) {
  FakeKeys& fake = StartFakeKeys({{'x', 0x2D}, {0, 0x3B}, {13, 0x1C}, {'n', 0x31}});
  EXPECT_EQ(ReadKeyFromSet("yYnN", ""), 'n');
  EXPECT_EQ(fake.bells, 3);
  EXPECT_EQ(fake.Transcript(), "\a\a\a");
}

// Codes 8, 9, 13 and 27 count as themselves only with their own key's scan code; otherwise 200 is
// added, so 13 becomes 213. A set that lists 13 therefore accepts Enter but not Ctrl+M.
TEST(ReadKeyFromSet, ControlCodesFromOtherKeysAreRemapped) {
  KeySet parameterKeys = Bytes({'1', '1', '8', 13});
  // Ctrl+M (13 without the Enter key's scan code) is refused; Enter is taken.
  FakeKeys& fake = StartFakeKeys({{13, 0}, {'0', 0x0B}, {'9', 0x0A}, {13, 0x1C}});
  // '0' and '9' lie just outside the range 1 to 8, so with the Ctrl+M before them three keys are
  // refused.
  EXPECT_EQ(ReadKeyFromSet(parameterKeys, ""), 13);
  EXPECT_EQ(fake.bells, 3);

  struct Case {
    KeyEvent key;
    int value;
  } cases[] = {{{8, 0}, 208},  {{9, 0}, 209},  {{13, 0}, 213},   {{27, 0}, 227},
               {{8, 0x0E}, 8}, {{9, 0x0F}, 9}, {{27, 0x01}, 27}, {{0, 0x3B}, 0x3B}};
  for (const Case& c : cases) {
    StartFakeKeys({c.key});
    // Both sets accept everything, so the result shows the remapping alone.
    EXPECT_EQ(ReadKeyFromSet(Bytes({255}), Bytes({255})), c.value) << c.value;
  }
}

// A key with character 0 is checked by its scan code against the second set only, and that scan
// code is returned.
TEST(ReadKeyFromSet, ExtendedKeysUseTheExtendedSet) {
  FakeKeys& fake = StartFakeKeys({{0, 0x3B}, {'y', 0x15}});
  EXPECT_EQ(ReadKeyFromSet("yY;", ""), 'y');  // F1's scan code 0x3B is ';' but not ordinary
  EXPECT_EQ(fake.bells, 1);
  StartFakeKeys({{0, 0x48}});
  // 0x48 is also the code of 'H': the result alone doesn't tell an extended key from an ordinary
  // one.
  EXPECT_EQ(ReadKeyFromSet("", Bytes({0x48})), 0x48);
}

TEST(ReadKeyFromSet, EndOfInputIsError100) {
  StartFakeKeys({});
  try {
    ReadKeyFromSet("yYnN", "");
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.number, 100);
  }
  // The keys are still used up here. The Try form reports that as an empty optional instead of
  // throwing.
  EXPECT_FALSE(TryReadKeyFromSet("yYnN", "").has_value());
}

// Rows and columns count from 0 on a screen of 25 by 80. The length must be at least 1, since the
// test looks at the text's first and last characters.
struct WriteCase {
  const char* name;
  bool line;                    // ScreenWriteLine instead of ScreenWrite
  int row, column;              // cursor before
  int length;                   // text of letters a, b, c, ...
  int textRow, textColumn;      // where the text's first character stands afterwards
  int cursorRow, cursorColumn;  // cursor afterwards
  bool scrolled;
};

std::string Letters(int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

// Filling column 79 moves the cursor to the next row at once, scrolling if that was row 24. A line
// end right after a full row adds no second step: 80 characters from row 5 end at row 6, while 81
// end at row 7. From row 24, 255 characters are three rows and 15 cells, so the screen scrolls
// three times and the text starts at row 21.
TEST(ScreenWriters, ScrollAndCursorRules) {
  const WriteCase cases[] = {
      {"79 at row 24", false, 24, 0, 79, 24, 0, 24, 79, false},
      {"80 at row 24", false, 24, 0, 80, 23, 0, 24, 0, true},
      {"1 in the last cell", false, 24, 79, 1, 23, 79, 24, 0, true},
      {"255 at row 24", false, 24, 0, 255, 21, 0, 24, 15, true},
      {"line of 3 at row 24", true, 24, 0, 3, 23, 0, 24, 0, true},
      {"line of 80 at row 5", true, 5, 0, 80, 5, 0, 6, 0, false},
      {"line of 81 at row 5", true, 5, 0, 81, 5, 0, 7, 0, false},
      {"line of 3 at row 23", true, 23, 0, 3, 23, 0, 24, 0, false},
      {"line of 3 mid row 24", true, 24, 10, 3, 23, 10, 24, 0, true},
      {"line of 77 at row 23 col 3", true, 23, 3, 77, 23, 3, 24, 0, false},
      {"line of 78 at row 23 col 3", true, 23, 3, 78, 22, 3, 24, 0, true},
      {"2 from row 0 col 78", false, 0, 78, 2, 0, 78, 1, 0, false},
  };
  for (const WriteCase& c : cases) {
    StartScriptedConsole("");
    // No case writes to the top left cell, so this mark disappears only by scrolling.
    ScreenPutCell(0, 0, '#');  // shows whether the screen scrolled
    ScreenPutCell(24, 0, '#');
    SetCursor(c.row, c.column);
    std::string text = Letters(c.length);
    if (c.line)
      ScreenWriteLine(text);
    else
      ScreenWrite(text);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CursorRow(), c.cursorRow);
    EXPECT_EQ(CursorColumn(), c.cursorColumn);
    EXPECT_EQ(ScreenCellCharacter(c.textRow, c.textColumn), 'a');
    // Counts cells from the top left to find the last character across row ends. For 255
    // characters starting at row 21: 21 * 80 + 254 = 1934, which is row 24, column 14, just left
    // of the cursor.
    int lastCell = (c.textRow * 80 + c.textColumn + c.length - 1);
    EXPECT_EQ(ScreenCellCharacter(lastCell / 80, lastCell % 80), text.back());
    EXPECT_EQ(ScreenCellCharacter(0, 0) != '#', c.scrolled);
  }
}

TEST(ScreenWriters, EmptyTextChangesNothing) {
  StartScriptedConsole("");
  ScreenWrite("ab");
  // The cursor stands on the 'b', so an empty write that blanked a cell or moved on would show.
  SetCursor(0, 1);
  std::string before = ScriptedTranscript();
  ScreenWrite("");
  EXPECT_EQ(CursorRow(), 0);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(ScreenRowText(0).substr(0, 3), "ab ");
  EXPECT_EQ(ScriptedTranscript(), before);
}

// 255 characters fill three rows and 15 cells. Uncut, 300 would end in the same row at column 60,
// so the column is what proves the cut.
TEST(ScreenWriters, TextsAreCutAt255Characters) {
  StartScriptedConsole("");
  ScreenWrite(std::string(300, 'x'));
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorColumn(), 15);
  EXPECT_EQ(ScreenCellCharacter(3, 15), ' ');
}

TEST(ScreenWriters, ShareTheCursorWithTheTextStream) {
  StartScriptedConsole("");
  ScreenWrite("2^");
  ConsoleWriteInt(2);
  ScreenWrite(" * 3");
  ConsoleWriteLineEnd();
  EXPECT_EQ(ScreenRowText(0).substr(0, 8), "2^2 * 3 ");
  EXPECT_EQ(ScriptedTranscript(), "2^2 * 3\n");
}

// Without the character the whole text comes back; when it is the last one, the result is empty.
TEST(TextAfterLast, Cases) {
  struct Case {
    const char* text;
    char ch;
    const char* result;
  } cases[] = {{"a=b=c", '=', "c"}, {"abc", '=', "abc"}, {"ab=", '=', ""}, {"", '=', ""}, {"=x", '=', "x"}};
  for (const Case& c : cases) EXPECT_EQ(TextAfterLast(c.text, c.ch), c.result) << c.text;
}

// Positions and the start count from 1, and 0 means not found, also when the start lies past the
// end. The result counts from the start of the text, not from the search start: "a.b.c" from 3
// gives 4.
TEST(CharPosFrom, Cases) {
  struct Case {
    const char* text;
    char ch;
    int start;
    int result;
  } cases[] = {{"007", '0', 1, 1}, {"7", '0', 1, 0},   {"12.5", '.', 1, 3}, {"", '0', 1, 0},
               {"abc", 'c', 4, 0}, {"abc", 'c', 3, 3}, {"a.b.c", '.', 3, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(CharPosFrom(c.text, c.ch, static_cast<uint8_t>(c.start)), c.result) << c.text;
}

}  // namespace
