// The typed-number reader and the number text conversion.
#include "console/typed_number.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/runtime_error.h"
#include "tests/support/scripted_console.h"

namespace {

// Accepted are leading blanks, one sign, an optional $ for hexadecimal, then digits to the very
// end; a trailing blank is refused. Hexadecimal doesn't wrap into negatives: $80000000 is
// 2147483648 and too large, while -$80000000 just fits.
TEST(ParseNumberText, ValidAndInvalidTexts) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"0", 0},
      {"+7", 7},
      {"-0", 0},
      {"$ff", 255},
      {"$FF", 255},
      {"-$10", -16},
      {"  12", 12},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$7fffffff", 2147483647},
      {"-$80000000", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$80000000", std::nullopt},
      {"$FFFFFFFF", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"12x", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"+-1", std::nullopt},
      {"$-1", std::nullopt},
      {"1.5", std::nullopt},
      {"$fg", std::nullopt},
      {"12 ", std::nullopt},
  };
  for (const Case& c : cases) {
    // No case expects 12345, so a success that stored nothing would fail the comparison below.
    int32_t value = 12345;
    bool ok = ParseNumberText(c.text, value);
    EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
    // A wrong verdict is already reported above; the second condition keeps an empty optional from
    // being read.
    if (ok && c.value) {
      EXPECT_EQ(value, *c.value) << '"' << c.text << '"';
    }
  }
}

// Gives 0 when the read succeeds. Each call starts a new console, so no keys carry over.
int ErrorOf(const char* keys) {
  StartScriptedConsole(keys);
  try {
    ReadTypedNumber();
  } catch (const RuntimeError& error) {
    return error.number;
  }
  return 0;
}

TEST(ReadTypedNumber, FirstWordOfTheFirstLineThatIsNotBlank) {
  struct Case {
    const char* keys;
    int32_t value;
  } cases[] = {
      {"+7\n", 7},
      {"-0\n", 0},
      {"$ff\n", 255},
      {"  12 rest\n", 12},
      {"\n\n   \n5\n", 5},
      {"\t9\tx\n", 9},
      {"42", 42},  // a last line without its line end
      {"1\x7f"
       "2\n",
       2},  // Backspace edits the line
  };
  for (const Case& c : cases) {
    StartScriptedConsole(c.keys);
    EXPECT_EQ(ReadTypedNumber(), c.value) << c.keys;
  }
  // Only the first line is read: the next stays waiting.
  StartScriptedConsole("3 4\n5\n");
  EXPECT_EQ(ReadTypedNumber(), 3);
  // The 4 is gone with its line, so the second read gets 5.
  EXPECT_EQ(ReadTypedNumber(), 5);
}

// Only the first word counts: "abc 5" fails and doesn't move on to the 5. Blank lines are skipped,
// so input made up of them runs out and gives 100.
TEST(ReadTypedNumber, NotANumberIsError106AndNoInputIs100) {
  EXPECT_EQ(ErrorOf("12x\n"), 106);
  EXPECT_EQ(ErrorOf("2147483648\n"), 106);
  EXPECT_EQ(ErrorOf("abc 5\n"), 106);
  EXPECT_EQ(ErrorOf(""), 100);
  EXPECT_EQ(ErrorOf("\n  \n"), 100);
}

TEST(ReadTypedNumber, EchoesTheLine) {
  StartScriptedConsole(
      "12\x7f"
      "3\n");
  ReadTypedNumber();
  std::string transcript = ScriptedTranscript();
  // The echo ends in "13" at its line end; the Backspace shows as a rewrite of the row.
  ASSERT_GE(transcript.size(), 3u);
  // Only the end is compared, as the text before it depends on how the row was rewritten. The size
  // check above matters: with fewer than 3 characters the unsigned subtraction would wrap and
  // substr would throw.
  EXPECT_EQ(transcript.substr(transcript.size() - 3), "13\n");
}

}  // namespace
