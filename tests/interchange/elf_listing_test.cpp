// Elf listings written from a listed chain and read back with the arithmetic check.
#include "interchange/elf_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/interchange/listed_chains.h"

namespace {

// The elf listing of the chain from `start` by plain trial division, lines 0 .. count - 1.
std::string ElfOf(uint64_t start, size_t count) {
  std::string text;
  const std::vector<uint64_t> terms = small_aliquot::Chain(start, count);
  for (size_t i = 0; i < terms.size(); ++i) {
    // Put together by hand instead of through ElfText, so the reader is tested on text our writer
    // had no part in. The lines end in LF, where ElfText writes CR LF.
    text += std::to_string(i) + " .   " + std::to_string(terms[i]) + " = " +
            small_aliquot::FactorText(terms[i]) + "\n";
  }
  return text;
}

TEST(ElfListing, WritesOneTermALineFromIndexZero) {
  EXPECT_EQ(ElfText(Listed({276, 396, 696})),
            "0 .   276 = 2^2 * 3 * 23\r\n1 .   396 = 2^2 * 3^2 * 11\r\n2 .   696 = 2^3 * 3 * 29\r\n");
  EXPECT_EQ(ElfText(Listed({12, 16}, true)), "0 .   12 = 2^2 * 3\r\n1 .   16 = \r\n");
}

TEST(ElfListing, ReadsWhatItWrites) {
  const ListedChain chain = Listed(small_aliquot::Chain(138, 200));
  // Fixes the length first, so the last label expected below, 176, follows from counting at 0.
  ASSERT_EQ(chain.size(), 177u);
  ListedChain again;
  std::string reason;
  ASSERT_TRUE(ReadElfListing(ElfText(chain), again, reason)) << reason;
  EXPECT_EQ(Texts(again), Texts(chain));
  // Texts leaves labels out, so the index read from the file is checked by itself.
  EXPECT_EQ(again.back().label, "176");
}

TEST(ElfListing, PassesOverLinesThatAreNoTerms) {
  // Unlike a chain file, a listing may hold other text. Some of these lines come close to a term:
  // "version 1.0" has a digit and a dot, and "2 .   696" has an index and a number but no equals
  // sign. The latter must not use up index 2, which the next line fills.
  const std::string listing =
      "Aliquot sequence 276. Status: open\r\n"
      "\r\n"
      "# index . term = factors\r\n"
      "version 1.0 below\r\n"
      "0 .   276 = 2^2 * 3 * 23\r\n"
      "see e.g. this line\r\n"
      "1 .   396 = 2^2 * 3^2 * 11\r\n"
      "2 .   696\r\n"
      "2 .   696 = 2^3 * 3 * 29\r\n";
  ListedChain chain;
  std::string reason;
  ASSERT_TRUE(ReadElfListing(listing, chain, reason)) << reason;
  EXPECT_EQ(Texts(chain),
            (std::vector<std::string>{"276 = 2^2 * 3 * 23", "396 = 2^2 * 3^2 * 11", "696 = 2^3 * 3 * 29"}));
}

TEST(ElfListing, TheOneAfterAPrimeEndsTheChain) {
  ListedChain chain;
  std::string reason;
  // The divisor sum of 3 is 4, so the term after it is 4 - 3 = 1. That line is accepted as the end
  // but not stored, which leaves the six terms up to 3.
  ASSERT_TRUE(ReadElfListing(ElfOf(12, 10) + "6 .   1 = 1\n", chain, reason)) << reason;
  ASSERT_EQ(chain.size(), 6u);
  EXPECT_EQ(Texts(chain).back(), "3 = 3");
  EXPECT_TRUE(ChainIsClosed(chain));
}

TEST(ElfListing, TheLastTermMayBeUnfinishedOrHoldAComposite) {
  struct Case {
    const char* last;
    const char* text;
  };
  // A composite in the list drops the whole factorisation, even the good 2^3 beside 87, although 8
  // * 87 is 696. Leaving the composite out keeps the primes that are given.
  const Case cases[] = {
      {"2 .   696 = ", "696 ="},
      {"2 .   696 =", "696 ="},
      {"2 .   696 = 2^3 * 87", "696 ="},  // 87 = 3 * 29 is left to our factoring
      {"2 .   696 = 2^3 * 3 * 29", "696 = 2^3 * 3 * 29"},
      // the databases' form: the known primes, the composite 87 left out, are kept
      {"2 .   696 = 2^3", "696 = 2^3 ..."},
      {"2 .   696 = 2 * 29", "696 = 2 * 29 ..."},
  };
  for (const Case& c : cases) {
    ListedChain chain;
    std::string reason;
    // The two lines before are 276 and 396, and 696 is the term that follows 396, so the last line
    // passes the chain check and its factors decide the result.
    ASSERT_TRUE(ReadElfListing(ElfOf(276, 2) + c.last + "\n", chain, reason)) << c.last << reason;
    EXPECT_EQ(Texts(chain).back(), c.text) << c.last;
  }
}

// More than 511 factors of at least 2 multiply to 2^512 or more: no term has them.
std::string FactorsTwoUpTo(int last) {
  std::string text;
  // Counting starts at 2, so a last value of 600 gives 599 factors, well past 511.
  for (int k = 2; k <= last; ++k) text += (k == 2 ? "" : " * ") + std::to_string(k);
  return text;
}

TEST(ElfListing, RefusesAListingThatIsNoChainAtItsFirstBadLine) {
  // These are indices 0 to 4, so a line appended to them starts at index 5.
  const std::string good = ElfOf(276, 5);  // 276, 396, 696, 1104, 1872
  struct Case {
    const char* name;
    std::string listing;
    const char* reason;
  };
  // Most cases break one rule and keep the others. After 1872 comes 3770, whose next term is 3790;
  // 3791 = 17 * 223 is factored rightly, so the sum is what refuses it. 2^3 * 3 * 31 is 744, not
  // 696. The exponents 300 + 1 + 212 make 513, past 511. The index named is the one written in the
  // file: with 696 skipped, 1104 is reported at index 3.
  const Case cases[] = {
      {"empty file", "", "it holds no term line"},
      {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "it holds no term line"},
      {"a term that does not follow", good + "5 .   3770 = 2 * 5 * 13 * 29\n6 .   3791 = 17 * 223\n",
       "the term at index 6 is not sigma(n) - n of the term before it"},
      {"a term skipped", ElfOf(276, 2) + "3 .   1104 = 2^4 * 3 * 23\n",
       "the term at index 3 is not sigma(n) - n of the term before it"},
      {"a wrong factorisation", ElfOf(276, 2) + "2 .   696 = 2^3 * 3 * 31\n",
       "the term at index 2 is not the product of its factors"},
      {"an unfinished term in the middle", ElfOf(276, 2) + "2 .   696 = \n3 .   1104 = 2^4 * 3 * 23\n",
       "the term at index 2 is not fully factored"},
      {"a composite in the middle", ElfOf(276, 2) + "2 .   696 = 8 * 87\n3 .   1104 = 2^4 * 3 * 23\n",
       "the term at index 2 is not fully factored"},
      {"known primes in the middle", ElfOf(276, 2) + "2 .   696 = 2^3 * 3\n3 .   1104 = 2^4 * 3 * 23\n",
       "the term at index 2 is not fully factored"},
      {"an unreadable factorisation", ElfOf(276, 2) + "2 .   696 = 2^3 * 3 * 29 (P2)\n",
       "the term at index 2 has a factorisation that cannot be read"},
      {"a term below 2", "0 .   1 = 1\n", "the term at index 0 is below 2"},
      {"more factors than a term below 2^512 can have",
       ElfOf(276, 2) + "2 .   696 = " + FactorsTwoUpTo(600) + "\n",
       "the term at index 2 has a factorisation that cannot be read"},
      {"an exponent sum past 511", ElfOf(276, 2) + "2 .   696 = 2^300 * 3 * 2^212\n",
       "the term at index 2 has a factorisation that cannot be read"},
      {"a 1 after a composite", ElfOf(276, 2) + "2 .   1 = \n",
       "the term at index 2 is not sigma(n) - n of the term before it"},
      {"a term after the 1 that ends a prime", ElfOf(12, 10) + "6 .   1 = 1\n7 .   1 = 1\n",
       "the term at index 7 comes after the end of the chain"},
      {"a term too large", "0 .   1" + std::string(155, '0') + " = \n",
       "the term at index 0 is 2^512 or more; the file needs --bits 576"},
  };
  for (const Case& c : cases) {
    ListedChain chain;
    std::string reason;
    EXPECT_FALSE(ReadElfListing(c.listing, chain, reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

// 2^k + add (add 0 or -1) in decimal, by doubling a digit string: no arithmetic of ours.
std::string PowerOfTwoText(int k, int add = 0) {
  std::string digits = "1";  // most significant first
  // Each pass doubles the whole number from its last digit up: "16" gives 12, so 2 with carry 1,
  // then 2 + 1 = 3, making "32".
  for (int i = 0; i < k; ++i) {
    int carry = 0;
    // The test comes before the decrement, so the unsigned index reaches 0 and the loop ends
    // without using a wrapped value.
    for (size_t j = digits.size(); j-- > 0;) {
      const int d = (digits[j] - '0') * 2 + carry;
      digits[j] = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
    // The carry is at most 1, since 9 * 2 + 1 = 19, so a new leading digit can be nothing but 1.
    if (carry) digits.insert(digits.begin(), '1');
  }
  if (add == -1) --digits.back();  // 2^k never ends in 0
  return digits;
}

// A file with a term at or past 2^512 is refused by the first such term's index in the file,
// with the --bits (a multiple of 64 from 512 to 4096) whose limit is above every term of it.
TEST(ElfListing, ATermPastTheLimitNamesTheBitsTheFileNeeds) {
  // Starting at 1600 sets the file's index apart from the position in the chain: the messages must
  // say 1601, not 1.
  const std::string start = "1600 .   276 = 2^2 * 3 * 23\r\n";
  // A term without factors, so the oversized numbers need no factorisation to get as far as the
  // size check.
  auto line = [](int index, const std::string& term) {
    return std::to_string(index) + " .   " + term + " = \r\n";
  };
  struct Case {
    const char* name;
    std::string listing;
    const char* reason;
  };
  // The index comes from the first term past the limit, the bits from the largest in the file:
  // with 2^1000 at 1601 and 2^2048 at 1603 the message names 1601 and 2112. A limit lies strictly
  // above its terms, so 2^576 - 1 fits 576 bits but 2^576 needs 640. Past the first such term the
  // other checks stop, which is why 7 and "12 = 5" go unreported, while a wrong product before it
  // (2^2 * 3^2 * 13 = 468, not 396) is named first.
  const Case cases[] = {
      {"the issue's file", start + line(1601, PowerOfTwoText(600)) + line(1602, PowerOfTwoText(767, -1)),
       "the term at index 1601 is 2^512 or more; the file needs --bits 768"},
      {"2^512 itself", start + line(1601, PowerOfTwoText(512)),
       "the term at index 1601 is 2^512 or more; the file needs --bits 576"},
      {"just below 2^576", start + line(1601, PowerOfTwoText(576, -1)),
       "the term at index 1601 is 2^512 or more; the file needs --bits 576"},
      {"2^576", start + line(1601, PowerOfTwoText(576)),
       "the term at index 1601 is 2^512 or more; the file needs --bits 640"},
      {"the largest term later, after a smaller one",
       start + line(1601, PowerOfTwoText(1000)) + line(1602, "7") + line(1603, PowerOfTwoText(2048)),
       "the term at index 1601 is 2^512 or more; the file needs --bits 2112"},
      {"just below 2^4096", start + line(1601, PowerOfTwoText(4096, -1)),
       "the term at index 1601 is 2^512 or more; the file needs --bits 4096"},
      {"2^4096", start + line(1601, PowerOfTwoText(4096)),
       "the term at index 1601 is 2^512 or more; no --bits takes the file (it holds a term of 2^4096 or "
       "more)"},
      {"a term of 20000 digits", start + line(1601, "9" + std::string(20000, '0')),
       "the term at index 1601 is 2^512 or more; no --bits takes the file (it holds a term of 2^4096 or "
       "more)"},
      {"a bad line before it is named first",
       start + "1601 .   396 = 2^2 * 3^2 * 13\r\n" + line(1602, PowerOfTwoText(600)),
       "the term at index 1601 is not the product of its factors"},
      {"lines after it are not checked", start + line(1601, PowerOfTwoText(600)) + "1602 .   12 = 5\r\n",
       "the term at index 1601 is 2^512 or more; the file needs --bits 640"},
  };
  for (const Case& c : cases) {
    ListedChain chain;
    std::string reason;
    EXPECT_FALSE(ReadElfListing(c.listing, chain, reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

TEST(ElfListing, ClosedChainsEndAtTheirTarget) {
  struct Case {
    const char* name;
    ListedChain chain;
    bool closed;
  };
  // A ring is closed although its start is not repeated: the term after 284 is 220, and the one
  // after 14264 is 12496. The chain 12, 16 stays open because 15 comes next. The last case ends in
  // the prime 3 but is not closed, as that term is not marked as factored.
  const Case cases[] = {
      {"prime", Listed(small_aliquot::Chain(12, 50)), true},
      {"perfect", Listed({6}), true},
      {"amicable pair", Listed({220, 284}), true},
      {"sociable ring of 5 from 12496", Listed({12496, 14288, 15472, 14536, 14264}), true},
      {"open", Listed({12, 16}), false},
      {"unfinished prime", Listed({12, 16, 15, 9, 4, 3}, true), false},
  };
  for (const Case& c : cases) EXPECT_EQ(ChainIsClosed(c.chain), c.closed) << c.name;
}

}  // namespace
