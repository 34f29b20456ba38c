// The line readers of the u command.
#include "queries/update_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UpdateLines, TermLineNumbers) {
  const struct {
    const char* line;
    bool isTerm;
    int32_t n;
  } cases[] = {
      {"   1. 12 = 2^2 * 3", true, 12},
      {"   6. 3 = 3", true, 3},
      {"   4. 9 = ", true, 9},  // an interrupted chain's last line
      {"0 .   276 = 2^2 * 3 * 23", true, 276},
      {"12.    34 x", true, 34},
      {"  1. 12", false, 0},   // no blank after the number
      {"  1.    ", false, 0},  // nothing but blanks after the dot
      {"  1.", false, 0},
      {"12 = 2^2 * 3", false, 0},  // no dot
      {"", false, 0},
      {"  1. 2147483648 = 2^31", false, 0},  // beyond 32 bits
      {"  1. 12a = x", false, 0},
      {"  1. $1F = 31", true, 31},
      {"  1. -4 = x", true, -4},  // a number, passed over later as below 2
      {"a.b.c 7 d", false, 0},    // "b.c" is not a number
  };
  for (const auto& c : cases) {
    int32_t n = 0;
    const bool isTerm = TermLineNumber(c.line, n);
    EXPECT_EQ(isTerm, c.isTerm) << '"' << c.line << '"';
    if (isTerm) {
      EXPECT_EQ(n, c.n) << c.line;
    }
  }
}

TEST(UpdateLines, ChainTargets) {
  const struct {
    const char* text;
    bool usable;
    int32_t target;
  } cases[] = {
      {" ", true, 0},  // interrupted chain
      {" 43", true, 43},
      {"43", true, 43},
      {"", false, 0},
      {"  ", false, 0},
      {" 2^2 * 71", false, 0},  // a ring's last line
      {" 43 ", false, 0},
      {" 2147483647", true, 2147483647},
      {" 2147483648", false, 0},
      {" -1", true, -1},  // NotProcessed: the one negative value a record holds
      {" -2", false, 0},
      {" -2147483648", false, 0},
  };
  for (const auto& c : cases) {
    int32_t target = -99;
    EXPECT_EQ(ChainTargetValue(c.text, target), c.usable) << '"' << c.text << '"';
    if (c.usable) {
      EXPECT_EQ(target, c.target);
    }
  }
}

TEST(UpdateLines, TargetLineOfAChainListing) {
  const struct {
    const char* last;
    const char* beforeLast;
    const char* targetLine;
  } cases[] = {
      {"   6. 3 = 3", "   5. 4 = 2^2", "   6. 3 = 3"},
      {"", "   6. 3 = 3", "   6. 3 = 3"},   // a finished chain's empty line
      {" ", "   6. 3 = 3", "   6. 3 = 3"},  // blanks count as empty
      {"    ", "   6. 3 = 3", "   6. 3 = 3"},
      {"   4. 9 = ", "   3. 15 = 3 * 5", "   4. 9 = "},  // an interrupted chain
      {"  ", "", ""},                                    // two empty lines: no target text
      {"", " ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChainTargetLine(c.last, c.beforeLast), c.targetLine) << '"' << c.last << '"';
  }
}

// The databases' form of an unfinished last term: one known prime, a proper divisor of its term.
TEST(UpdateLines, ALineListingOnlyAKnownPrime) {
  // 2^89 - 1 is prime, so no part of its decimal text divides it.
  const std::string prime = "618970019642690137449562111";
  const struct {
    std::string line;
    bool onlyKnown;
  } cases[] = {
      {"   2. 42 = 2", true},
      {"1 .   42 = 7", true},
      {"   9. 618970019642690137449562112 = 2", true},
      {"   6. 3 = 3", false},  // a prime's own line ends its chain
      {"   4. " + prime + " = " + prime, false},
      {"   4. " + prime + " = " + prime.substr(0, 20), false},  // cut short: no divisor
      {"   2. 42 = 5", false},                                  // no divisor of the term
      {"   2. 42 = 1", false},
      {"   2. 42 = 0", false},
      {"   2. 42 = 2 * 3", false},  // several factors: as the Parts' lines of several
      {"   2. 42 = 2^1", false},
      {"   2. 42 = ", false},
      {"   2. 8 = -2", false},
      {"   2. 42 =2", false},
      {"42 = 2", false},  // no term head
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ListsOnlyAKnownPrime(c.line), c.onlyKnown) << '"' << c.line << '"';
}

TEST(UpdateLines, CommentsOfANumberList) {
  EXPECT_TRUE(IsListCommentOrEmpty(""));
  EXPECT_TRUE(IsListCommentOrEmpty("# chain of 276"));
  EXPECT_TRUE(IsListCommentOrEmpty("#"));
  EXPECT_FALSE(IsListCommentOrEmpty(" # not a comment"));
  EXPECT_FALSE(IsListCommentOrEmpty(" "));
  EXPECT_FALSE(IsListCommentOrEmpty("12"));
}

}  // namespace
