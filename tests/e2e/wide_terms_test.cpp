// Terms past 2^512 through the built program with --bits: a chain followed term by term and
// checked against the word-by-word arithmetic and the generated chain, an elf file of 500 terms
// taken and given back byte for byte, the limits, and last terms whose listed factors are taken
// instead of being found again. The chains come from tests/e2e/make_wide_chains.py and
// tests/e2e/make_database_chain.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bignum/decimal.h"
#include "tests/e2e/database_chain.h"
#include "tests/e2e/wide_chains.h"
#include "tests/support/literal_bignum.h"
#include "tests/support/run_program.h"

namespace {

using literal::Wide;

// The word-by-word arithmetic on decimal texts of up to 1056 bits.
Wide WideOf(const std::string& digits) {
  Wide w = literal::ToWide(SmallBig(0));
  const Wide ten = literal::ToWide(SmallBig(10));
  for (const char c : digits) {
    w = literal::AddWide(literal::MultiplyWide(w, ten),
                         literal::ToWide(SmallBig(static_cast<uint64_t>(c - '0'))));
  }
  return w;
}

std::string TextOf(Wide w) {
  const Wide ten = literal::ToWide(SmallBig(10));
  std::string digits;
  do {
    Wide q;
    Wide r;
    literal::DivModWide(w, ten, q, r);
    digits.insert(digits.begin(), static_cast<char>('0' + r.word[0]));
    w = q;
  } while (w.length > 2 || w.word[0] != 0);
  return digits;
}

struct PrimePower {
  std::string prime;
  int exponent;
};

std::vector<PrimePower> ParseFactors(const std::string& text) {
  std::vector<PrimePower> factors;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(" * ", at);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(at, end - at);
    const size_t caret = piece.find('^');
    factors.push_back(
        {piece.substr(0, caret), caret == std::string::npos ? 1 : std::stoi(piece.substr(caret + 1))});
    at = end == text.size() ? end : end + 3;
  }
  return factors;
}

// The product of the factors and sigma(n) - n from them, in the word-by-word arithmetic.
void ProductAndNext(const std::vector<PrimePower>& factors, Wide& product, Wide& next) {
  product = literal::ToWide(SmallBig(1));
  Wide sigma = product;
  for (const PrimePower& f : factors) {
    const Wide p = WideOf(f.prime);
    Wide sum = literal::ToWide(SmallBig(1));  // 1 + p + .. + p^e
    Wide power = sum;
    for (int e = 0; e < f.exponent; ++e) {
      power = literal::MultiplyWide(power, p);
      sum = literal::AddWide(sum, power);
    }
    product = literal::MultiplyWide(product, power);
    sigma = literal::MultiplyWide(sigma, sum);
  }
  next = literal::AbsDiffWide(sigma, product);
}

// "   N. TERM = FACTORS" lines of a chain file, CR LF.
struct Line {
  int index;
  std::string term;
  std::string factors;
};

std::vector<Line> ChainLines(const std::string& file) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find("\r\n", at);
    if (end == std::string::npos) end = file.size();
    const std::string line = file.substr(at, end - at);
    at = end + 2;
    const size_t dot = line.find(". ");
    const size_t equals = line.find(" = ");
    if (dot == std::string::npos || equals == std::string::npos) continue;
    lines.push_back(
        {std::stoi(line.substr(0, dot)), line.substr(dot + 2, equals - dot - 2), line.substr(equals + 3)});
  }
  return lines;
}

// The bits of a decimal text below 2^1056 (the word-by-word arithmetic's room).
size_t BitsOf(const std::string& digits) {
  EXPECT_LE(digits.size(), 316u);
  const Wide w = WideOf(digits);
  const int bits = 16 * (w.length / 2 - 1) + (32 - __builtin_clz(w.word[w.length / 2 - 1]));
  return static_cast<size_t>(bits);
}

// The first term below 2^1024, from where the chain falls to its prime past 2^512.
size_t FirstBelow1024() {
  for (size_t i = 0; i < wideChain.size(); ++i) {
    if (std::string(wideChain[i].value).size() <= 309 && BitsOf(wideChain[i].value) < 1024) return i;
  }
  return wideChain.size();
}

TEST(WideTermsProgram, AChainPastTwoToThe512IsFollowedTermByTermWithBits1024) {
  const size_t first = FirstBelow1024();
  ASSERT_LT(first + 20, wideChain.size()) << "the chain has too few terms below 2^1024";
  const std::string start = wideChain[first].value;
  TempFolder folder;
  const ProgramRun run =
      RunAliquest({"--bits", "1024", "--threads", "2"}, "a" + start + "\nyq", folder.path(), 300);
  ASSERT_EQ(run.exitCode, 0) << run.transcript;
  const std::vector<Line> lines = ChainLines(folder.Read(start.substr(0, 8)));
  ASSERT_EQ(lines.size(), wideChain.size() - first) << run.transcript;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "line " << i + 1);
    EXPECT_EQ(lines[i].index, static_cast<int>(i + 1));
    // The term and its primes are the generated chain's; the primes multiply back to the term
    // and give the next line's term, in the word-by-word arithmetic.
    const WideTerm& want = wideChain[first + i];
    ASSERT_EQ(lines[i].term, want.value);
    std::vector<PrimePower> got = ParseFactors(lines[i].factors);
    std::vector<PrimePower> listed = ParseFactors(want.factors);
    const auto byPrime = [](const PrimePower& a, const PrimePower& b) {
      return a.prime.size() != b.prime.size() ? a.prime.size() < b.prime.size() : a.prime < b.prime;
    };
    std::sort(got.begin(), got.end(), byPrime);
    ASSERT_EQ(got.size(), listed.size()) << lines[i].factors;
    for (size_t j = 0; j < got.size(); ++j) {
      EXPECT_EQ(got[j].prime, listed[j].prime);
      EXPECT_EQ(got[j].exponent, listed[j].exponent);
    }
    Wide product;
    Wide next;
    ProductAndNext(got, product, next);
    EXPECT_EQ(TextOf(product), lines[i].term);
    // The chain ends in its prime, whose next term is 1.
    EXPECT_EQ(TextOf(next), i + 1 < lines.size() ? lines[i + 1].term : std::string("1"));
  }
  EXPECT_NE(
      run.transcript.find(std::string(wideChain.back().value) + " = " + wideChain.back().value + "\n\n> "),
      std::string::npos);
}

TEST(WideTermsProgram, TheLimitIsTwoToTheBitsForATypedNumber) {
  // 2^1024 and 2^1024 - 1, by their digits; 2^512 as the default's limit.
  const std::string twoTo1024 =
      "179769313486231590772930519078902473361797697894230657273430081157732675805500963132708477322407536021"
      "12"
      "011387987139335765878976881441662249284743063947412437776789342486548527630221960124609411945308295208"
      "50"
      "057688381506823424628814739131105408272371633505106845862982399472459384797163048353563296242241372"
      "16";
  const std::string twoTo512 =
      "134078079299425970995740249982058461274793658205923933777235614437217640300735469768018742981669034276"
      "90"
      "031858186486050853753882811946569946433649006084096";
  const struct {
    std::vector<std::string> options;
    std::string typed;
  } cases[] = {{{"--bits", "1024"}, twoTo1024}, {{}, twoTo512}, {{"--bits", "576"}, twoTo1024}};
  for (const auto& c : cases) {
    TempFolder folder;
    const ProgramRun run = RunAliquest(c.options, "a" + c.typed + "\nq", folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.transcript.find("Enter the start number: " + c.typed + "\nNumber too large.\n> "),
              std::string::npos)
        << run.transcript;
  }
}

// 3 2^671 (2^607 - 1) lies below 2^1280; its next term, about 5/3 of it, does not. (The term's
// text from the cell arithmetic of this process at 2^2048: the word-by-word one ends at 1056
// bits.)
TEST(WideTermsProgram, TheNextTermPastTheLimitStopsTheChain) {
  SetBigNumberBits(2048);
  BigNumber mersenne = SmallBig(1);
  ASSERT_TRUE(ShiftLeftBig(mersenne, 607));
  DecrementBig(mersenne, mersenne);
  BigNumber n = SmallBig(3);
  ASSERT_TRUE(ShiftLeftBig(n, 671));
  MultiplyBig(n, mersenne, n);
  const std::string term = BigToDecimal(n);
  const std::string mersenneText = BigToDecimal(mersenne);
  SetBigNumberBits(512);
  ASSERT_EQ(term.size(), 386u);
  TempFolder folder;
  const ProgramRun run = RunAliquest({"--bits", "1280"}, "a" + term + "\nnq", folder.path(), 120);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.transcript.find("   1. " + term + " = 2^671 * 3 * " + mersenneText +
                                "\nNext term is too large.\n> "),
            std::string::npos)
      << run.transcript;
}

// Decimal texts multiplied in limbs of nine digits: the database chain's terms lie past the
// word-by-word arithmetic's 1056 bits.
std::string MultiplyDecimal(const std::string& a, const std::string& b) {
  const auto limbs = [](const std::string& digits) {
    std::vector<uint64_t> out;  // least significant first
    for (size_t end = digits.size(); end > 0; end = end > 9 ? end - 9 : 0) {
      const size_t begin = end > 9 ? end - 9 : 0;
      out.push_back(std::stoull(digits.substr(begin, end - begin)));
    }
    return out;
  };
  const std::vector<uint64_t> x = limbs(a);
  const std::vector<uint64_t> y = limbs(b);
  std::vector<uint64_t> product(x.size() + y.size() + 1, 0);
  for (size_t i = 0; i < x.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < y.size(); ++j) {
      const uint64_t t = product[i + j] + x[i] * y[j] + carry;
      product[i + j] = t % 1000000000;
      carry = t / 1000000000;
    }
    for (size_t k = i + y.size(); carry != 0; ++k) {
      const uint64_t t = product[k] + carry;
      product[k] = t % 1000000000;
      carry = t / 1000000000;
    }
  }
  while (product.size() > 1 && product.back() == 0) product.pop_back();
  std::string text = std::to_string(product.back());
  for (size_t i = product.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(product[i]);
    text += std::string(9 - limb.size(), '0') + limb;
  }
  return text;
}

// The databases' layout, several hundred terms past 2^512: --from-elf, then --elf of the chain
// file it made, gives the same bytes; without the --bits the file needs it is refused by its
// first term. The chain (tests/e2e/database_chain.h) is T c_i on the perfect number
// T = 2^520 (2^521 - 1): for an odd c below 2^521 - 1, s(T c) = T (2 sigma(c) - c), checked
// here on the listed factors of the c_i in the word-by-word arithmetic.
TEST(WideTermsProgram, AnElfFileOfHundredsOfTermsPastTwoToThe512ComesBackByteForByte) {
  ASSERT_GE(databaseCofactors.size(), 400u);
  const Wide one = literal::ToWide(SmallBig(1));
  const Wide two = literal::ToWide(SmallBig(2));
  Wide mersenne = one;
  for (int i = 0; i < 521; ++i) mersenne = literal::MultiplyWide(mersenne, two);
  mersenne = literal::AbsDiffWide(mersenne, one);
  Wide perfect = mersenne;
  for (int i = 0; i < 520; ++i) perfect = literal::MultiplyWide(perfect, two);
  const std::string mersenneText = TextOf(mersenne);
  const std::string perfectText = TextOf(perfect);
  std::string elf;
  std::string lastCofactor;
  Wide expected = literal::ToWide(SmallBig(3));
  for (size_t i = 0; i < databaseCofactors.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "c_" << i << " = " << databaseCofactors[i]);
    Wide c;
    Wide aliquot;
    ProductAndNext(ParseFactors(databaseCofactors[i]), c, aliquot);
    ASSERT_EQ(literal::CompareWide(c, expected), BigEqual);
    ASSERT_EQ(c.word[0] % 2, 1);
    ASSERT_EQ(literal::CompareWide(c, mersenne), BigSmaller);
    // 2 sigma(c) - c = c + 2 s(c)
    expected = literal::AddWide(c, literal::MultiplyWide(two, aliquot));
    lastCofactor = TextOf(c);
    elf += std::to_string(i) + " .   " + MultiplyDecimal(perfectText, lastCofactor) + " = 2^520 * " +
           databaseCofactors[i] + " * " + mersenneText + "\r\n";
  }
  // T c has 1041 bits more than c (c odd, above 1); the last term is the largest.
  const size_t bits = (1041 + BitsOf(lastCofactor) + 63) / 64 * 64;
  TempFolder folder;
  folder.Write("chain.elf", elf);
  for (const char* fewer : {"512", "1024"}) {
    const ProgramRun refused =
        RunAliquest({"--bits", fewer, "--from-elf", "chain.elf", "--force"}, "", folder.path(), 600);
    EXPECT_EQ(refused.exitCode, 65);
    EXPECT_EQ(refused.errors, "aliquest: chain.elf cannot be taken: the term at index 0 is 2^" +
                                  std::string(fewer) + " or more; the file needs --bits " +
                                  std::to_string(bits) + "\n");
  }
  const ProgramRun made =
      RunAliquest({"--bits", std::to_string(bits), "--from-elf", "chain.elf"}, "", folder.path(), 600);
  ASSERT_EQ(made.exitCode, 0) << made.errors;
  const std::string name = MultiplyDecimal(perfectText, "3").substr(0, 8);
  const ProgramRun back =
      RunAliquest({"--bits", std::to_string(bits), "--elf", name}, "", folder.path(), 600);
  ASSERT_EQ(back.exitCode, 0) << back.errors;
  EXPECT_TRUE(back.transcript == elf) << "the elf bytes differ";
}

// The --bits a file needs, and the first term at or past 2^B by the file's own index.
TEST(WideTermsProgram, AFilePastTheBitsIsRefusedByItsFirstSuchTermAndTheBitsItNeeds) {
  const size_t first = FirstBelow1024();
  ASSERT_LT(first + 10, wideChain.size());
  // From the first term below 2^1024: it lies past 2^960 or not; the test finds the first term
  // at or past 2^768 and the bits of the first (largest) term itself.
  std::string text;
  size_t past768 = wideChain.size();
  for (size_t i = first; i < wideChain.size(); ++i) {
    text += std::to_string(i + 1000) + " .   " + wideChain[i].value + " = " + wideChain[i].factors + "\r\n";
    if (past768 == wideChain.size() && BitsOf(wideChain[i].value) > 768) past768 = i;
  }
  ASSERT_EQ(past768, first);
  const size_t needed = (BitsOf(wideChain[first].value) + 63) / 64 * 64;
  TempFolder folder;
  folder.Write("part.elf", text);
  const ProgramRun run = RunAliquest({"--bits", "768", "--from-elf", "part.elf"}, "", folder.path(), 120);
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(run.errors, "aliquest: part.elf cannot be taken: the term at index " +
                            std::to_string(first + 1000) + " is 2^768 or more; the file needs --bits " +
                            std::to_string(needed) + "\n");
  const ProgramRun taken =
      RunAliquest({"--bits", std::to_string(needed), "--from-elf", "part.elf"}, "", folder.path(), 120);
  EXPECT_EQ(taken.exitCode, 0) << taken.errors;
}

// A last term of two primes of 85 digits, listed: continued from them at once (no method of
// ours splits it in a test's time); its next term, their sum plus one, is prime and ends it.
TEST(WideTermsProgram, AFullyFactoredLastTermPastTwoToThe512IsContinuedAtOnce) {
  const std::string term = hardTerm.value;
  ASSERT_GE(term.size(), 150u);
  Wide product;
  Wide next;
  ProductAndNext(ParseFactors(hardTerm.factors), product, next);
  ASSERT_EQ(TextOf(product), term);
  const std::string nextText = TextOf(next);
  TempFolder folder;
  const std::string name = term.substr(0, 8);
  const std::string stopped = "   1. " + term + " = " + hardTerm.factors + "\r\n";
  folder.Write(name, stopped);
  const ProgramRun run =
      RunAliquest({"--bits", "1024", "--threads", "2"}, "a" + term + "\nyq", folder.path(), 120);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(folder.Read(name), stopped + "\r\n   1. " + term + " = " + hardTerm.factors + "\r\n   2. " +
                                   nextText + " = " + nextText + "\r\n\r\n")
      << run.transcript;
}

// The databases' unfinished form past 2^512: the two large primes listed, the cofactor of two
// primes below 10^5 left out. Only the cofactor is factored (the whole term would leave a C170
// of the two large primes to split); the line is written in full, primes ascending.
TEST(WideTermsProgram, APartlyListedLastTermPastTwoToThe512IsFinishedFromItsCofactor) {
  const std::string term = partlyListedTerm.value;
  Wide product;
  Wide next;
  ProductAndNext(ParseFactors(partlyListedTerm.factors), product, next);
  ASSERT_EQ(TextOf(product), term);
  const std::string nextText = TextOf(next);
  TempFolder folder;
  const std::string name = term.substr(0, 8);
  const std::string stopped = "   1. " + term + " = " + partlyListedPrimes + "\r\n";
  folder.Write(name, stopped);
  const ProgramRun run =
      RunAliquest({"--bits", "1024", "--threads", "2"}, "a" + term + "\nyq", folder.path(), 120);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(folder.Read(name), stopped + "\r\n   1. " + term + " = " + partlyListedTerm.factors +
                                   "\r\n   2. " + nextText + " = " + nextText + "\r\n\r\n")
      << run.transcript;
}

}  // namespace
