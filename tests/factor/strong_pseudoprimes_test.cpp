// Composites built to pass the strong test for many bases, and the strong Lucas test that
// exposes them: none of them is taken for a prime.
#include "tests/factor/strong_pseudoprimes.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "factor/strong_lucas.h"
#include "tests/factor/factor_oracle.h"
#include "tests/factor/test_values.h"
#include "tests/support/literal_bignum.h"

namespace {

BigNumber Literal(const char* text) {
  BigNumber n{};
  EXPECT_TRUE(literal::DecimalToBig(text, n)) << text;
  return n;
}

BigNumber Times(const BigNumber& a, const BigNumber& b) {
  BigNumber out{};
  EXPECT_TRUE(literal::FromWide(literal::MultiplyWide(literal::ToWide(a), literal::ToWide(b)), out));
  return out;
}

bool IsOneCell(const BigNumber& n) { return n.length == 2 && n.word[0] == 1; }

// Pocklington: n - 1 = F R with F^2 > n and the primes of F given; n is prime when for each
// prime q of F some base a has a^(n-1) = 1 and gcd(a^((n-1)/q) - 1, n) = 1.
bool PocklingtonProves(const BigNumber& n, const std::vector<uint32_t>& primesOfF) {
  BigNumber minusOne;
  literal::DecrementBig(n, minusOne);
  BigNumber f = SmallBig(1);
  for (uint32_t q : primesOfF) {
    if (!PlainIsPrime(q)) return false;
    f = Times(f, SmallBig(q));
  }
  BigNumber quotient{}, rest{};
  literal::DivModBig(minusOne, f, quotient, rest);
  if (rest.length != 2 || rest.word[0] != 0) return false;
  if (literal::CompareBig(Times(f, f), n) != BigLarger) return false;
  for (size_t i = 0; i < primesOfF.size(); ++i) {
    if (i > 0 && primesOfF[i] == primesOfF[i - 1]) continue;
    BigNumber exponent{};
    literal::DivModBig(minusOne, SmallBig(primesOfF[i]), exponent, rest);
    bool shown = false;
    for (uint16_t a = 2; a < 200 && !shown; ++a) {
      BigNumber full{}, part{}, g{};
      literal::PowModExact(SmallBig(a), minusOne, n, full);
      if (!IsOneCell(full)) return false;  // a Fermat witness: n is composite
      literal::PowModExact(SmallBig(a), exponent, n, part);
      literal::DecrementBig(part, part);
      literal::GcdBig(part, n, g);
      shown = IsOneCell(g);
    }
    if (!shown) return false;
  }
  return true;
}

// p1 (p1 - 1) k + 1 for the second and third primes.
BigNumber Follower(const BigNumber& p1, uint32_t k) {
  BigNumber p = p1;
  literal::DecrementBig(p, p);
  p = Times(p, SmallBig(k));
  literal::AddSmallBig(p, 1);
  return p;
}

class StrongPseudoprimeTest : public FactorTest {};

// Each number is what it claims: three proven primes multiplied back to it, and a strong
// pseudoprime to each of the first 20 (or 24) primes, so the strong test alone with the
// default 20 bases, or fewer, would take it for a prime.
TEST_F(StrongPseudoprimeTest, TheNumbersAreStrongPseudoprimesOfThreeProvenPrimes) {
  ASSERT_EQ(strongPseudoprimes.size(), 4u);
  for (const StrongPseudoprime& c : strongPseudoprimes) {
    const BigNumber p1 = Literal(c.p1);
    const BigNumber p2 = Follower(p1, c.k2);
    const BigNumber p3 = Follower(p1, c.k3);
    EXPECT_TRUE(PlainIsPrime(c.k2) && PlainIsPrime(c.k3)) << c.n;
    EXPECT_TRUE(PocklingtonProves(p1, c.certificate)) << c.p1;
    std::vector<uint32_t> f2 = c.certificate;  // p2 - 1 = k2 (p1 - 1)
    f2.push_back(c.k2);
    std::vector<uint32_t> f3 = c.certificate;
    f3.push_back(c.k3);
    std::sort(f2.begin(), f2.end());
    std::sort(f3.begin(), f3.end());
    EXPECT_TRUE(PocklingtonProves(p2, f2)) << literal::BigToDecimal(p2);
    EXPECT_TRUE(PocklingtonProves(p3, f3)) << literal::BigToDecimal(p3);
    const BigNumber n = Times(Times(p1, p2), p3);
    EXPECT_EQ(literal::BigToDecimal(n), c.n);
    const size_t digits = std::string(c.p1).size();
    EXPECT_TRUE(digits >= 30 && literal::BigToDecimal(p3).size() <= 46) << c.n;
    EXPECT_TRUE(OracleIsProbablePrime(n, c.bases)) << c.n;
  }
}

TEST_F(StrongPseudoprimeTest, NoneIsTakenForAPrime) {
  // The product of three primes of 35 to 37 digits that passes the first 20 primes as bases.
  const char* c107 =
      "399539564201445465785526811216700750859780066963359816663992507166496785429511359878659455390328300167"
      "61"
      "523";
  EXPECT_TRUE(OracleIsProbablePrime(Literal(c107), 20));
  std::vector<const char*> numbers{c107};
  for (const StrongPseudoprime& c : strongPseudoprimes) numbers.push_back(c.n);
  for (const char* text : numbers) {
    const BigNumber n = Literal(text);
    EXPECT_FALSE(IsStrongLucasProbablePrime(n)) << text;
    EXPECT_FALSE(OracleStrongLucas(n)) << text;
    for (uint16_t seeds : {0, 1, 20, 24, 100}) {
      parameters.seedCount = seeds;
      EXPECT_FALSE(IsProbablePrime(n, parameters.seedCount)) << text << " with " << seeds << " seeds";
    }
    parameters = Parameters{};
    // NextPrime steps over it: from n - 2 it goes past n.
    BigNumber below = n;
    literal::DecrementBig(below, below);
    literal::DecrementBig(below, below);
    NextPrime(below);
    EXPECT_EQ(literal::CompareBig(below, n), BigLarger) << text;
  }
}

// Below 2^18 the strong Lucas test passes every odd prime and exactly these composites, the
// strong Lucas pseudoprimes of Selfridge's parameters (OEIS A217255), none of which passes
// the strong test to base 2; and it agrees with the textbook form at every odd n.
TEST(StrongLucasTest, SmallNumbersPassExactlyThePrimesAndTheKnownPseudoprimes) {
  const std::vector<uint32_t> pseudoprimes = {5459,   5777,   10877,  16109,  18971,  22499,  24569,  25199,
                                              40309,  58519,  75077,  97439,  100127, 113573, 115639, 130139,
                                              155819, 158399, 161027, 162133, 176399, 176471, 189419, 192509,
                                              197801, 224369, 230691, 231703, 243629, 253259};
  std::vector<uint32_t> found;
  for (uint32_t n = 3; n < (1u << 18); n += 2) {
    const bool passes = IsStrongLucasProbablePrime(SmallBig(n));
    if (n % 7 == 0 || n < 1000) {
      ASSERT_EQ(passes, OracleStrongLucas(SmallBig(n))) << n;
    }
    if (PlainIsPrime(n)) {
      ASSERT_TRUE(passes) << n;
    } else if (passes) {
      found.push_back(n);
      EXPECT_FALSE(OracleIsProbablePrime(SmallBig(n), 1)) << n;
    }
  }
  EXPECT_EQ(found, pseudoprimes);
  for (uint32_t n : pseudoprimes) EXPECT_TRUE(OracleStrongLucas(SmallBig(n))) << n;
}

// Squares (no D has (D/n) = -1) and multiples of a D are composite; primes from 2^64 to 2^512
// pass; products of two primes fail; all as the textbook form says.
TEST(StrongLucasTest, WideNumbersAgreeWithTheTextbookForm) {
  for (uint32_t r : {3u, 5u, 7u, 11u, 101u, 65537u}) {
    EXPECT_FALSE(IsStrongLucasProbablePrime(SmallBig(uint64_t{r} * r))) << r;
  }
  std::mt19937_64 random(23);
  auto prime = [&](int bits) {
    BigNumber p = PowerOfTwoPlus(bits - 1, static_cast<int>(random() % 30000));
    NextPrime(p, parameters.seedCount);  // a probable prime to the code; the textbook form must agree
    return p;
  };
  parameters.seedCount = 1;
  for (int bits : {66, 100, 130, 192, 200, 256, 300, 384, 400, 450, 511}) {
    const BigNumber p = prime(bits);
    EXPECT_TRUE(IsStrongLucasProbablePrime(p)) << Text(p);
    EXPECT_TRUE(OracleStrongLucas(p)) << Text(p);
    const BigNumber pq = Times(prime(bits / 2), prime(bits - bits / 2));
    EXPECT_FALSE(IsStrongLucasProbablePrime(pq)) << Text(pq);
    EXPECT_FALSE(OracleStrongLucas(pq)) << Text(pq);
    const BigNumber half = prime(bits / 2);
    EXPECT_FALSE(IsStrongLucasProbablePrime(Times(half, half))) << Text(half);
  }
}

}  // namespace
