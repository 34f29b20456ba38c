// The end of a listed chain by one step of our own, and the guides and drivers of its terms.
#include "interchange/chain_end.h"

#include <gtest/gtest.h>

#include <string>

#include "bignum/decimal.h"
#include "interchange/term_guide.h"
#include "tests/interchange/listed_chains.h"

namespace {

TEST(ChainEnd, OneStepFromTheLastTerm) {
  struct Case {
    const char* name;
    ListedChain chain;
    ChainEndKind kind;
    const char* text;
  };
  const Case cases[] = {
      {"prime", Listed(small_aliquot::Chain(12, 50)), ChainEndKind::Prime, "ends in the prime 3"},
      {"prime, left unfinished", Listed(small_aliquot::Chain(12, 50), true), ChainEndKind::Prime,
       "ends in the prime 3"},
      {"perfect", Listed({496}), ChainEndKind::Perfect, "ends in the perfect number 496"},
      {"amicable pair", Listed({284, 220, 284}), ChainEndKind::Ring,
       "ends in a ring of 2 terms, smallest 220"},
      {"sociable ring", Listed({14288, 15472, 14536, 14264, 12496}), ChainEndKind::Ring,
       "ends in a ring of 5 terms, smallest 12496"},
      {"open", Listed({12, 16}), ChainEndKind::Open, "open: the next term is 15"},
      {"open, left unfinished", Listed({12, 16}, true), ChainEndKind::Open, "open: the next term is 15"},
  };
  for (const Case& c : cases) {
    const ChainEnd end = FindChainEnd(c.chain);
    EXPECT_EQ(end.kind, c.kind) << c.name;
    EXPECT_EQ(ChainEndText(end, c.chain.back().text), c.text) << c.name;
  }
}

TEST(ChainEnd, ANextTermPast2To512StopsTheChain) {
  ListedTerm term;
  term.value = SmallBig(1155);
  ASSERT_TRUE(ShiftLeftBig(term.value, 501));
  term.text = BigToDecimal(term.value);
  ASSERT_TRUE(ParseTermFactors("2^501 * 3 * 5 * 7 * 11", term.factors));
  term.factored = true;
  EXPECT_EQ(FindChainEnd({term}).kind, ChainEndKind::TooLarge);
}

// A last term that lists only its known primes (2^501 and 5, the composite 3 * 7 * 11 left
// out): the end comes from factoring what they leave.
TEST(ChainEnd, ALastTermWithKnownPrimesIsFinishedFromThem) {
  ListedTerm term;
  term.value = SmallBig(1155);
  ASSERT_TRUE(ShiftLeftBig(term.value, 501));
  term.text = BigToDecimal(term.value);
  ASSERT_TRUE(ParseTermFactors("2^501 * 5", term.factors));
  ASSERT_EQ(CheckTermFactors(term.value, term.factors), FactorsCheck::Known);
  EXPECT_EQ(FindChainEnd({term}).kind, ChainEndKind::TooLarge);
  ASSERT_TRUE(ParseTermFactors("2^501 * 4", term.factors));  // a composite is not taken as known
  EXPECT_EQ(FindChainEnd({term}).kind, ChainEndKind::TooLarge);
}

TEST(ChainEnd, LongNumbersAreShortened) {
  EXPECT_EQ(ShortNumber("123456789012345678901234"), "123456789012345678901234");
  EXPECT_EQ(ShortNumber("1234567890123456789012345"), "123456789012...(25 digits)");
}

// d | sigma(d) by the sum of all divisors of d: what makes 2^k * m a driver.
bool DividesItsDivisorSum(uint64_t d) {
  uint64_t sigma = 0;
  for (uint64_t i = 1; i * i <= d; ++i) {
    if (d % i != 0) continue;
    sigma += i;
    if (i != d / i) sigma += d / i;
  }
  return sigma % d == 0;
}

TEST(TermGuide, DriversAndGuidesOfTerms) {
  struct Case {
    uint64_t term;
    const char* label;
    uint64_t guide;  // 2^k * m as a number, for the independent driver test
  };
  const Case cases[] = {
      {138,
       "2^1\xC2\xB7"
       "3",
       6},  // 2 * 3 * 23
      {84,
       "2^2\xC2\xB7"
       "7",
       28},  // the perfect numbers drive too
      {840,
       "2^3\xC2\xB7"
       "3\xC2\xB7"
       "5",
       120},  // 2^3 * 3 * 5 * 7
      {168,
       "2^3\xC2\xB7"
       "3",
       24},  // 5 missing: a guide
      {7392,
       "2^5\xC2\xB7"
       "3\xC2\xB7"
       "7",
       672},  // 2^5 * 3 * 7 * 11
      {6809088,
       "2^9\xC2\xB7"
       "3\xC2\xB7"
       "11\xC2\xB7"
       "31",
       523776},  // * 13
      {872960,
       "2^9\xC2\xB7"
       "11\xC2\xB7"
       "31",
       174592},  // * 5, no 3
      {90,
       "2^1\xC2\xB7"
       "3^2",
       0},  // 3 twice: no driver
      {20, "2^2", 4},
      {uint64_t{2} * 5 * 7, "2^1", 2},
      {15, "odd", 0},
  };
  for (const Case& c : cases) {
    const TermGuide guide = GuideOf(Listed({c.term})[0]);
    EXPECT_TRUE(guide.known);
    EXPECT_EQ(guide.label, c.label) << c.term;
    const bool driver = c.guide != 0 && DividesItsDivisorSum(c.guide);
    EXPECT_EQ(guide.driver, driver) << c.term;
  }
}

TEST(TermGuide, AnUnfinishedTermShowsOnlyItsPowerOfTwo) {
  const TermGuide guide = GuideOf(Listed({7392}, true)[0]);
  EXPECT_FALSE(guide.known);
  EXPECT_EQ(guide.powerOfTwo, 5);
  EXPECT_EQ(guide.label, "");
}

}  // namespace
