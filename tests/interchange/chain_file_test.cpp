// Our chain files read into a listed chain and written back.
#include "interchange/chain_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bignum/decimal.h"
#include "tests/factor/strong_pseudoprimes.h"
#include "tests/interchange/listed_chains.h"

namespace {

using Lines = std::vector<std::string>;

// Each case is compared through Texts, which shows a term's number and factors but not its label,
// so the indices in the file do not enter the comparison.
TEST(ChainFile, ReadsOneRunAndAContinuedFileTermByTerm) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines terms;
  };
  // A continued file repeats its last term, and the repeat takes the place of the earlier line
  // instead of adding a term. In "stopped, then continued" seven term lines give six terms,
  // because "9 = " and "9 = 3^2" are one term. The join cannot rest on the index: in the case
  // continued twice, 16 stands at index 2 and comes back at index 0.
  const Case cases[] = {
      {"finished chain",
       "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n   4. 9 = 3^2\r\n"
       "   5. 4 = 2^2\r\n   6. 3 = 3\r\n\r\n",
       {"12 = 2^2 * 3", "16 = 2^4", "15 = 3 * 5", "9 = 3^2", "4 = 2^2", "3 = 3"}},
      {"stopped chain", "   1. 12 = 2^2 * 3\r\n   2. 16 = \r\n", {"12 = 2^2 * 3", "16 ="}},
      {"stopped, then continued",
       "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n   4. 9 = \r\n"
       "\r\n   4. 9 = 3^2\r\n   5. 4 = 2^2\r\n   6. 3 = 3\r\n\r\n",
       {"12 = 2^2 * 3", "16 = 2^4", "15 = 3 * 5", "9 = 3^2", "4 = 2^2", "3 = 3"}},
      {"continued twice, with startCounting 0 the second time",
       "   1. 12 = \r\n\r\n   1. 12 = 2^2 * 3\r\n   2. 16 = \r\n\r\n   0. 16 = 2^4\r\n"
       "   1. 15 = \r\n",
       {"12 = 2^2 * 3", "16 = 2^4", "15 ="}},
      {"continued after a complete last line",
       "   1. 6 = 2 * 3\r\n\r\n   1. 6 = 2 * 3\r\n\r\n",
       {"6 = 2 * 3"}},
      {"LF line ends, no end after the last line",
       "   1. 12 = 2^2 * 3\n   2. 16 = 2^4",
       {"12 = 2^2 * 3", "16 = 2^4"}},
      {"five-digit indices", "65535. 12 = 2^2 * 3\r\n   0. 16 = 2^4\r\n", {"12 = 2^2 * 3", "16 = 2^4"}},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so no case starts with the terms or the reason of the case before
    // it.
    ListedChain chain;
    std::string reason;
    ASSERT_TRUE(ReadChainFile(c.bytes, chain, reason)) << c.name << ": " << reason;
    EXPECT_EQ(Texts(chain), c.terms) << c.name;
  }
}

TEST(ChainFile, RefusesWhatIsNoChainFile) {
  struct Case {
    const char* name;
    std::string bytes;
    // The whole message is compared, so a change of wording in the reader must be made here too.
    // Line numbers count from 1.
    const char* reason;
  };
  const Case cases[] = {
      {"empty file", "", "it holds no term line"},
      {"only empty lines", "\r\n\r\n", "it holds no term line"},
      {"binary junk",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\x89PNG\r\n",
                   16),
       "line 1 is not a term line"},
      {"record file bytes", std::string("\x10\0\0\0\xff\xff\xff\xff", 8), "line 1 is not a term line"},
      {"a report line", "   1. 12 = 2^2 * 3\r\nTarget is part of a ring\r\n", "line 2 is not a term line"},
      {"an elf line", "0 .   12 = 2^2 * 3\n", "line 1 is not a term line"},
      {"text after the factors", "   1. 12 = 2^2 * 3 (C2)\r\n", "line 1 is not a term line"},
      {"no blank after the equals sign", "   1. 12 =\r\n", "line 1 is not a term line"},
      {"a term with a leading zero", "   1. 012 = 2^2 * 3\r\n", "line 1 is not a term line"},
      {"a term too large", "   1. 1" + std::string(155, '0') + " = \r\n", "line 1 is not a term line"},
      {"an unfinished term that goes on elsewhere",
       "   1. 12 = 2^2 * 3\r\n   2. 16 = \r\n   3. 15 = 3 * 5\r\n", "line 2 leaves its term unfinished"},
  };
  for (const Case& c : cases) {
    ListedChain chain;
    std::string reason;
    EXPECT_FALSE(ReadChainFile(c.bytes, chain, reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

// Every listed factor is checked as an elf line's are: a probable prime that divides the term.
// Only the last term of a run may list fewer primes than its term has (the databases' form of a
// term whose composite part is left out); the first bad line is named.
TEST(ChainFile, ChecksEveryListedFactor) {
  const std::string head = "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n";
  // Listed as the sole factor of itself it divides its term, so it takes the primality check to
  // refuse the line.
  const std::string pseudoprime = strongPseudoprimes[0].n;  // passes the first 20 primes as bases
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;  // empty: read, with these terms
    Lines terms;
  };
  const Case cases[] = {
      {"a prime that does not divide",
       head + "   3. 15 = 3 * 7\r\n",
       "line 3 lists 7, which does not divide its term",
       {}},
      {"a power too high",
       head + "   3. 15 = 3 * 5^2\r\n",
       "line 3 lists 5^2, which does not divide its term",
       {}},
      {"more factors than the term",
       "   1. 12 = 2^2 * 3 * 3\r\n",
       "line 1 lists 3^2, which does not divide its term",
       {}},
      {"a composite factor", "   1. 12 = 4 * 3\r\n", "line 1 lists 4, which is not a prime", {}},
      {"a strong pseudoprime taken for a prime",
       "   1. " + pseudoprime + " = " + pseudoprime + "\r\n",
       "line 1 lists " + pseudoprime + ", which is not a prime",
       {}},
      {"the first of two bad lines",
       head + "   3. 15 = 15\r\n   4. 9 = 2\r\n",
       "line 3 lists 15, which is not a prime",
       {}},
      {"a bad line after a continuation",
       head + "   3. 15 = \r\n\r\n   3. 15 = 3 * 5\r\n   4. 9 = 3^3\r\n",
       "line 6 lists 3^3, which does not divide its term",
       {}},
      {"known primes in the middle",
       head + "   3. 15 = 3\r\n   4. 9 = 3^2\r\n",
       "line 3 leaves its term unfinished",
       {}},
      {"known primes last", head + "   3. 15 = 5\r\n", "", {"12 = 2^2 * 3", "16 = 2^4", "15 = 5 ..."}},
      {"known primes, then the term in full",
       head + "   3. 15 = 3\r\n\r\n   3. 15 = 3 * 5\r\n   4. 9 = 3^2\r\n",
       "",
       {"12 = 2^2 * 3", "16 = 2^4", "15 = 3 * 5", "9 = 3^2"}},
      {"known primes, then an unfinished continuation",
       head + "   3. 15 = 3\r\n\r\n   3. 15 = \r\n",
       "",
       {"12 = 2^2 * 3", "16 = 2^4", "15 = 3 ..."}},
  };
  for (const Case& c : cases) {
    ListedChain chain;
    std::string why;
    // An empty reason marks a case that must be read; ASSERT leaves the test there on failure,
    // since the terms of a refused file mean nothing.
    if (c.reason.empty()) {
      ASSERT_TRUE(ReadChainFile(c.bytes, chain, why)) << c.name << ": " << why;
      EXPECT_EQ(Texts(chain), c.terms) << c.name;
    } else {
      EXPECT_FALSE(ReadChainFile(c.bytes, chain, why)) << c.name;
      EXPECT_EQ(why, c.reason) << c.name;
    }
  }
}

TEST(ChainFile, WritesTheLinesOfTheACommand) {
  // The second argument is the index of the first line; the third, when true, adds the empty line
  // that closes a finished chain.
  EXPECT_EQ(ChainFileText(Listed({12, 16, 15, 9, 4, 3}), 1, true),
            "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n   4. 9 = 3^2\r\n"
            "   5. 4 = 2^2\r\n   6. 3 = 3\r\n\r\n");
  // The unfinished line keeps the blank after its equals sign: the reader refuses "12 =" without
  // it.
  EXPECT_EQ(ChainFileText(Listed({12, 16}, true), 0, false), "   0. 12 = 2^2 * 3\r\n   1. 16 = \r\n");
  // Indices are 16 bits, as the a command counts them.
  EXPECT_EQ(ChainFileText(Listed({12, 16}), 65535, false), "65535. 12 = 2^2 * 3\r\n   0. 16 = 2^4\r\n");
  // Taken to 16 bits, -1 becomes 65535, just as 65535 + 1 comes round to 0 in the line above.
  EXPECT_EQ(ChainFileText(Listed({12}), -1, false), "65535. 12 = 2^2 * 3\r\n");
}

TEST(ChainFile, WrittenFileReadsBackAsTheSameChain) {
  // One chain that runs to its prime and one cut at 25 terms with its last term unfinished, so
  // both forms of last line make the round trip.
  const ListedChain chains[] = {Listed(small_aliquot::Chain(138, 200)),
                                Listed(small_aliquot::Chain(276, 25), true)};
  for (const ListedChain& chain : chains) {
    // The closing empty line must not change what is read, even after an unfinished term.
    for (bool finished : {false, true}) {
      ListedChain again;
      std::string reason;
      ASSERT_TRUE(ReadChainFile(ChainFileText(chain, 1, finished), again, reason)) << reason;
      EXPECT_EQ(Texts(again), Texts(chain));
    }
  }
}

TEST(ChainFile, LinesLongerThan255CharactersAreReadWhole) {
  // A 128-digit term: 2^3 * 3 * 5 times the Mersenne primes 2^p - 1, p = 31, 61, 89, 107, 127.
  const std::string factors =
      "2^3 * 3 * 5 * 2147483647 * 2305843009213693951 * 618970019642690137449562111 * "
      "162259276829213363391578010288127 * 170141183460469231731687303715884105727";
  TermFactors parsed;
  ASSERT_TRUE(ParseTermFactors(factors, parsed));
  // The term is built up from the parsed factors, so its digits and the factor text in the line
  // cannot disagree.
  BigNumber term = SmallBig(1);
  for (const PrimePower& power : parsed) {
    // The term is operand and result of the same call, so MultiplyBig has to allow its output to
    // overlap an input.
    for (int e = 0; e < power.exponent; ++e) MultiplyBig(term, power.prime, term);
  }
  const std::string digits = BigToDecimal(term);
  ASSERT_EQ(digits.size(), 128u);
  const std::string line = "   1. " + digits + " = " + factors;
  // Guards the point of the test: 6 characters of index, 128 digits, 3 for the equals sign and 154
  // of factors make 291. With shorter factors the test would pass without reaching the length it
  // is about.
  ASSERT_GT(line.size(), 255u);
  ListedChain chain;
  std::string reason;
  ASSERT_TRUE(ReadChainFile(line + "\r\n", chain, reason)) << reason;
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(CompareBig(chain[0].value, term), BigEqual);
  // The factors must come back in the same order and with the same exponents, or the text would
  // differ.
  EXPECT_EQ(TermFactorsText(chain[0].factors), factors);
  // Complete, not Known: a line cut short could still list true primes of the term, and this tells
  // the two apart.
  EXPECT_EQ(CheckTermFactors(term, chain[0].factors), FactorsCheck::Complete);
}

TEST(ChainFile, NamedByTheFirstEightDigitsOfTheStart) {
  EXPECT_EQ(ChainFileName(Listed({276})), "276");
  // Longer starts are cut and shorter ones stay unpadded, so 12345678 and 1234567890 would share
  // one name.
  EXPECT_EQ(ChainFileName(Listed({1234567890})), "12345678");
}

}  // namespace
