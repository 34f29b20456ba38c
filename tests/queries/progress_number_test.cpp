// The progress number leaves the screen as writing the whole number at its place would.
#include "queries/progress_number.h"

#include <string>
#include <vector>

#include "platform/console.h"
#include "tests/queries/query_fixture.h"

namespace {

// Writes one series of numbers twice from the same cursor position, first whole and then through
// BeginProgressNumber and ShowProgressNumber, and compares rows, cursor and transcript after each
// number. Both passes need the same preparation, because Capture takes in the whole screen.
struct Screen {
  std::vector<std::string> rows;
  int row;
  int column;
  std::string transcript;
  bool operator==(const Screen&) const = default;
};

Screen Capture() {
  Screen s{{}, CursorRow(), CursorColumn(), ScriptedTranscript()};
  for (int r = 0; r < ScreenRows; ++r) s.rows.push_back(ScreenRowText(r));
  return s;
}

using ProgressNumberTest = QueryFixture;

TEST_F(ProgressNumberTest, SameScreenAsAFullRewrite) {
  // The series has steps that change one digit, several digits, or the length, as 999 to 1000
  // does.
  const std::vector<int64_t> numbers = {2,   3,    9,    10,   11,   99,    100,    101,    998,
                                        999, 1000, 1001, 1009, 1010, 99999, 100000, 100001, 2147483647};
  // From column 70 the ten digits of 2147483647 just reach column 79; from the later columns they
  // wrap, and on row 24 a wrap meets the bottom of the screen.
  for (const int startColumn : {0, 70, 74, 75, 79}) {
    for (const int startRow : {3, 24}) {
      Type("");
      ConsoleWrite("before");
      SetCursor(startRow, startColumn);
      int row = CursorRow();
      int column = CursorColumn();
      std::vector<Screen> reference;
      for (const int64_t n : numbers) {
        SetCursor(row, column);
        ConsoleWriteInt(n);
        reference.push_back(Capture());
      }
      ConsoleWriteLineEnd();
      reference.push_back(Capture());

      Type("");
      ConsoleWrite("before");
      SetCursor(startRow, startColumn);
      ProgressNumber progress;
      BeginProgressNumber(progress);
      for (size_t i = 0; i < numbers.size(); ++i) {
        ShowProgressNumber(progress, numbers[i]);
        ASSERT_EQ(Capture(), reference[i]) << startRow << "," << startColumn << ": " << numbers[i];
      }
      // A line end after the last number shows that ordinary output can follow.
      ConsoleWriteLineEnd();
      EXPECT_EQ(Capture(), reference.back()) << startRow << "," << startColumn;
    }
  }
}

}  // namespace
