// The probable-prime test against known answers and the plain word-by-word test, and NextPrime.
#include <random>

#include "tests/factor/factor_oracle.h"
#include "tests/factor/test_values.h"

namespace {

using ProbablePrimeTest = FactorTest;

struct PrimeCase {
  const char* n;
  uint16_t seedCount;
  bool expected;
};

TEST_F(ProbablePrimeTest, KnownAnswers) {
  const PrimeCase cases[] = {
      {"0", 20, false},
      {"1", 20, false},
      {"2", 20, true},
      {"9", 20, false},
      {"11", 20, true},
      {"13", 20, true},
      {"2047", 20, false},
      {"3215031751", 20, false},
      {"3215031751", 1, false},  // below 2^32: five bases always
      // 2^32 + 1 = 641 * 6700417 passes base 2; below 2^64 the test is exact whatever the seeds
      {"4294967297", 20, false},
      {"4294967297", 1, false},
      {"4294967297", 0, false},
      {"18446744073709551557", 20, true},  // 2^64 - 59
      {"18446744073709551557", 1, true},
      {"18446744073709551615", 20, false},  // 2^64 - 1
      // the least number that passes the first eleven primes as bases; 37 exposes it
      {"3825123056546413051", 11, false},
      {"3825123056546413051", 12, false},
      {"3825123056546413051", 20, false},
      // 2147484349 * 4294968697 passes base 2; 1073752093 * 3221256277 passes 2, 3 and 5
      {"9223378056252423253", 1, false},
      {"9223378056252423253", 2, false},
      {"3458830669518137761", 3, false},
      {"3458830669518137761", 4, false},
      {"3458830669518137761", 20, false},
      // (2^40 + 6645) * (2^41 + 13289): passes base 2, not base 3; the Lucas test exposes it
      {"2417851664969925135785653", 1, false},
      {"2417851664969925135785653", 2, false},
      // 2^300 + 157, prime; (2^150 + 147) * (2^151 + 12803), composite
      {"2037035976334486086268445688409378161051468393665936250636140449354381299763336706183397533", 20,
       true},
      {"4074071952668972172536891376818756322102955479994903871228843119080104479564474617201211321", 20,
       false},
  };
  for (const PrimeCase& c : cases) {
    parameters.seedCount = c.seedCount;
    EXPECT_EQ(IsProbablePrime(Dec(c.n), parameters.seedCount), c.expected)
        << c.n << " with " << c.seedCount << " seeds";
  }
  EXPECT_TRUE(IsProbablePrime(PowerOfTwoPlus(512, -569)));  // the largest prime below 2^512
  EXPECT_FALSE(IsProbablePrime(PowerOfTwoPlus(512, -567)));
  EXPECT_TRUE(IsProbablePrime(PowerOfTwoPlus(256, -189)));
}

// Below 2^20 the answer is primality itself.
TEST_F(ProbablePrimeTest, ExactForSmallNumbers) {
  for (uint64_t n = 0; n < (1u << 20); n += (n < 70000 ? 1 : 97)) {
    ASSERT_EQ(IsProbablePrime(SmallBig(n)), PlainIsPrime(n)) << n;
  }
}

// Random odd numbers and random primes of every word count, with one to a few bases, against
// the word-by-word test with double-width powers (and, from 2^64, the textbook strong Lucas test).
TEST_F(ProbablePrimeTest, AgreesWithThePlainTestAtEveryWordCount) {
  std::mt19937_64 random(11);
  for (int words = 1; words <= 32; ++words) {
    for (int round = 0; round < 6; ++round) {
      BigNumber n{};
      n.length = static_cast<uint16_t>(2 * words);
      for (int i = 0; i < words; ++i) n.word[i] = static_cast<uint16_t>(random());
      n.word[words - 1] |= 1;
      n.word[0] |= 1;
      const uint16_t seeds = static_cast<uint16_t>(1 + round % 3);
      parameters.seedCount = seeds;
      if (round % 2 == 1) NextPrime(n, parameters.seedCount);
      const int bases = n.length <= 4 ? 5 : seeds;
      ASSERT_EQ(IsProbablePrime(n, parameters.seedCount), OracleProbablePrimeTest(n, seeds)) << Text(n);
      if (round % 2 == 1) {
        EXPECT_TRUE(OracleIsProbablePrime(n, bases)) << Text(n);
      }
    }
  }
}

struct NextCase {
  const char* n;
  const char* next;
};

TEST_F(ProbablePrimeTest, NextPrime) {
  const NextCase cases[] = {
      {"0", "2"},
      {"1", "2"},
      {"2", "3"},
      {"3", "5"},
      {"4", "5"},
      {"7", "11"},
      {"65535", "65537"},
      {"4294967291", "4294967311"},                      // passes 2^32 + 1
      {"18446744073709551557", "18446744073709551629"},  // crosses 2^64
  };
  for (const NextCase& c : cases) {
    BigNumber n = Dec(c.n);
    NextPrime(n);
    EXPECT_EQ(Text(n), c.next) << c.n;
    EXPECT_EQ(n.length, Dec(c.next).length) << c.n;
  }
  BigNumber top = PowerOfTwoPlus(512, -569);  // nothing above it fits: the cell stays
  NextPrime(top);
  EXPECT_EQ(CompareBig(top, PowerOfTwoPlus(512, -569)), BigEqual);
}

}  // namespace
