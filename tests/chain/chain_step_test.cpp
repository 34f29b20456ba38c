// ChainStep against a divisor sum by brute force, the ring test over hand-built blocks, and
// the factorisation display.
#include <cstdint>
#include <string>
#include <vector>

#include "bignum/big_number.h"
#include "bignum/decimal.h"
#include "chain/chain.h"
#include "factor/factorise.h"
#include "tests/records/record_fixture.h"
#include "tests/support/scripted_console.h"
#include "tests/support/small_aliquot.h"

namespace {

// A block of terms and the factor tables, as the command that follows a chain owns them.
class ChainStepTest : public RecordFixture {
 protected:
  // Fills the chain cells from `first` with `terms` and sets chainCount to `count`.
  void FillChain(int first, const std::vector<uint64_t>& terms, int count) {
    for (size_t i = 0; i < terms.size(); ++i) chain.cells[first + i] = SmallBig(terms[i]);
    chain.chainCount = static_cast<uint16_t>(count);
  }

  Chain chain;
  Factorisation f;
};

uint64_t Low64(const BigNumber& n) {
  uint64_t v = 0;
  for (int i = n.length / 2 - 1; i >= 0; --i) v = (v << 16) | n.word[i];
  return v;
}

TEST_F(ChainStepTest, NextTermIsTheProperDivisorSum) {
  // Small numbers, then numbers whose cofactor needs the factor search (7927 * 7933 * k).
  std::vector<uint64_t> numbers;
  for (uint64_t n = 2; n <= 3000; ++n) numbers.push_back(n);
  for (uint64_t k = 1; k <= 40; ++k) numbers.push_back(7927ull * 7933ull * k);
  numbers.push_back(1000003ull * 1000033ull);
  for (const uint64_t n : numbers) {
    BigNumber next = SmallBig(12345);
    ASSERT_EQ(ChainStep(SmallBig(n), next, f), FactorComplete) << n;
    EXPECT_EQ(Low64(next), small_aliquot::Next(n)) << n;
  }
}

TEST_F(ChainStepTest, NextTermTooLargeLeavesNextUnchanged) {
  // 3 * 2^510 lies below 2^512; its proper divisor sum is 5 * 2^510 - 4.
  BigNumber n = SmallBig(3);
  ASSERT_TRUE(ShiftLeftBig(n, 510));
  BigNumber next = SmallBig(77);
  EXPECT_EQ(ChainStep(n, next, f), StepTooLarge);
  EXPECT_EQ(CompareBig(next, SmallBig(77)), BigEqual);
}

bool AlwaysEsc() { return true; }

TEST_F(ChainStepTest, InterruptedSearchLeavesNextUnchanged) {
  FactorControl control;
  control.poll = AlwaysEsc;
  BigNumber next = SmallBig(77);
  EXPECT_EQ(ChainStep(SmallBig(12ull * 7927ull * 7933ull), next, f, control), FactorInterrupted);
  EXPECT_EQ(CompareBig(next, SmallBig(77)), BigEqual);
}

// A block of 100 terms: a lead-in, then the ring repeated.
std::vector<uint64_t> Block(const std::vector<uint64_t>& leadIn, const std::vector<uint64_t>& ring,
                            size_t size) {
  std::vector<uint64_t> terms = leadIn;
  for (size_t i = 0; terms.size() < size; ++i) terms.push_back(ring[i % ring.size()]);
  return terms;
}

TEST_F(ChainStepTest, FindRingOverOneBlock) {
  const struct {
    const char* name;
    int first;  // 0: cells of the a command, 1: cells of the run
    std::vector<uint64_t> terms;
    bool ring;
    uint64_t x;
  } cases[] = {
      {"amicable pair", 0, Block({}, {220, 284}, 100), true, 220},
      {"pair in run cells", 1, Block({}, {284, 220}, 100), true, 220},
      {"sociable five", 0, Block({12496}, {14288, 15472, 14536, 14264, 12496}, 100), true, 12496},
      {"ring of 98", 0,
       Block(
           {1},
           [] {
             std::vector<uint64_t> r;
             for (uint64_t i = 0; i < 98; ++i) r.push_back(1000 - i);
             return r;
           }(),
           100),
       true, 903},
      {"ring of 99", 0,
       Block(
           {},
           [] {
             std::vector<uint64_t> r;
             for (uint64_t i = 0; i < 99; ++i) r.push_back(1000 - i);
             return r;
           }(),
           100),
       false, 1000},
      {"open chain", 0,
       [] {
         std::vector<uint64_t> r;
         for (uint64_t i = 0; i < 100; ++i) r.push_back(500 + i);
         return r;
       }(),
       false, 599},
  };
  for (const auto& c : cases) {
    FillChain(c.first, c.terms, 100);  // both ways of filling give chainCount 100
    BigNumber x = SmallBig(1);
    EXPECT_EQ(FindRing(chain, x), c.ring) << c.name;
    EXPECT_EQ(Low64(x), c.x) << c.name;
  }
}

TEST_F(ChainStepTest, FindRingIgnoresAMatchInCellZero) {
  // The probe (cell 99) occurs earlier only in cell 0.
  std::vector<uint64_t> terms{7};
  for (uint64_t i = 0; i < 98; ++i) terms.push_back(100 + i);
  terms.push_back(7);
  FillChain(0, terms, 100);
  BigNumber x = SmallBig(1);
  EXPECT_FALSE(FindRing(chain, x));
  EXPECT_EQ(Low64(x), 7u);
  chain.chainCount = 0;
  x = SmallBig(42);
  EXPECT_FALSE(FindRing(chain, x));
  EXPECT_EQ(Low64(x), 42u);  // unchanged
}

TEST_F(ChainStepTest, ShowFactorisationOnScreenAndInTheChainFile) {
  const struct {
    uint64_t n;
    const char* text;
  } cases[] = {{1024, "2^10"},
               {30, "2 * 3 * 5"},
               {7, "7"},
               {276, "2^2 * 3 * 23"},
               {7927ull * 7933ull, "7933 * 7927"},
               {1ull << 40, "2^40"}};
  Type("");
  TextOutput chainFile;
  chainFile.CreateFile("factors");
  std::string expected;
  for (const auto& c : cases) {
    ASSERT_EQ(Factorise(SmallBig(c.n), f.factors, f.exponents), FactorComplete);
    ShowFactorisation(f, &chainFile);
    expected += std::string(c.text) + "\n";
  }
  chainFile.Close();
  EXPECT_EQ(ScriptedTranscript(), expected);
  std::string fileText;
  for (const auto& c : cases) fileText += std::string(c.text) + "\r\n";
  EXPECT_EQ(ReadBytes("factors"), fileText);
}

TEST_F(ChainStepTest, BigToInt32AtTheWordBoundaries) {
  const struct {
    uint64_t n;
    bool fits;
  } cases[] = {{0, true},           {1, true},           {65535, true},
               {65536, true},       {2147483647, true},  {2147483648, false},
               {4294967295, false}, {1ull << 32, false}, {1ull << 48, false}};
  for (const auto& c : cases) {
    int32_t value = -9;
    EXPECT_EQ(BigToInt32(SmallBig(c.n), value), c.fits) << c.n;
    if (c.fits) {
      EXPECT_EQ(static_cast<uint64_t>(value), c.n);
      // The same answer as the decimal road.
      EXPECT_EQ(std::to_string(value), BigToDecimal(SmallBig(c.n)));
    }
  }
}

}  // namespace

namespace {

// A term whose chain file lists its factors: all of them are taken in their order with nothing
// factored (a product of two Mersenne primes of 27 and 39 digits would take minutes), and
// primes known so far leave the cofactor to factor, the primes then ascending; next is
// sigma - n from the construction: sigma(12 M89 M127) = 28 * 2^89 * 2^127.
TEST(ChainStepFromListed, TakesTheListedFactorsAndFactorsOnlyWhatTheyLeave) {
  const std::string m89 = "618970019642690137449562111";
  const std::string m127 = "170141183460469231731687303715884105727";
  BigNumber a{}, b{}, n{}, sigma{}, expected{};
  ASSERT_TRUE(DecimalToBig(m89, a));
  ASSERT_TRUE(DecimalToBig(m127, b));
  MultiplyBig(a, b, n);
  MultiplyBig(n, SmallBig(12), n);
  sigma = SmallBig(28);
  ShiftLeftBig(sigma, 89 + 127);
  AbsDiffBig(sigma, n, expected);
  const struct {
    const char* listed;
    bool complete;
    std::string tables;
  } cases[] = {
      {"3 * 170141183460469231731687303715884105727 * 2^2 * 618970019642690137449562111", true,
       "3 * " + m127 + " * 2^2 * " + m89},
      {"170141183460469231731687303715884105727 * 618970019642690137449562111", false,
       "2^2 * 3 * " + m89 + " * " + m127},
      {"170141183460469231731687303715884105727 * 3", false, "2^2 * 3 * " + m89 + " * " + m127},
  };
  for (const auto& c : cases) {
    TermFactors listed;
    ASSERT_TRUE(ParseTermFactors(c.listed, listed));
    ASSERT_EQ(CheckTermFactors(n, listed), c.complete ? FactorsCheck::Complete : FactorsCheck::Known)
        << c.listed;
    Factorisation f;
    BigNumber next{};
    ASSERT_EQ(ChainStepFromListed(n, listed, c.complete, next, f), FactorComplete) << c.listed;
    std::string tables;
    for (int i = 1; i <= f.exponents.entry[0]; ++i) {
      tables += (i > 1 ? " * " : "") + BigToDecimal(f.factors.cell[i]);
      if (f.exponents.entry[i] > 1) tables += "^" + std::to_string(f.exponents.entry[i]);
    }
    EXPECT_EQ(tables, c.tables) << c.listed;
    EXPECT_EQ(CompareBig(next, expected), BigEqual) << c.listed;
  }
}

}  // namespace
