// Cells past 2^512 (the limit raised by SetBigNumberBits): the limit itself for every operation
// that reports it, deep copies of the high limbs, the cell operations held to their identities,
// and the Montgomery kernels of 9 to 64 limbs against long division. Decimal texts of powers of
// two come from digit-string doubling here, not from the cell.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bignum/big_number.h"
#include "bignum/decimal.h"
#include "bignum/field.h"
#include "bignum/limbs.h"
#include "bignum/montgomery.h"

namespace {

using limbs::u64;

// Each test sets its own limit; the next test starts from the default again.
class WideCell : public ::testing::Test {
 protected:
  void TearDown() override { SetBigNumberBits(512); }
};

// The decimal text of 2^k by doubling a digit string (most significant digit first).
std::string PowerOfTwoText(int k) {
  std::string digits = "1";
  for (int i = 0; i < k; ++i) {
    int carry = 0;
    for (int j = static_cast<int>(digits.size()) - 1; j >= 0; --j) {
      const int d = 2 * (digits[j] - '0') + carry;
      digits[j] = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
    if (carry != 0) digits.insert(digits.begin(), static_cast<char>('0' + carry));
  }
  return digits;
}

// The text one less (the text is not "0").
std::string MinusOneText(std::string digits) {
  int j = static_cast<int>(digits.size()) - 1;
  while (digits[j] == '0') digits[j--] = '9';
  --digits[j];
  if (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  return digits;
}

BigNumber PowerOfTwo(int k) {
  BigNumber n = SmallBig(1);
  EXPECT_TRUE(ShiftLeftBig(n, static_cast<uint16_t>(k))) << k;
  return n;
}

BigNumber Mersenne(int p) {
  BigNumber n = PowerOfTwo(p);
  DecrementBig(n, n);
  return n;
}

BigNumber FromLimbs(const std::vector<u64>& limbs) {
  BigNumber n;
  limbs::Store(limbs.data(), static_cast<int>(limbs.size()), n);
  return n;
}

std::vector<u64> ToLimbs(const BigNumber& n) {
  std::vector<u64> all(limbs::MaxCellLimbs);
  all.resize(static_cast<size_t>(std::max(1, limbs::LoadAll(n, all.data(), limbs::MaxCellLimbs))));
  return all;
}

BigNumber RandomCell(std::mt19937_64& rng, int limbCount) {
  std::vector<u64> v(static_cast<size_t>(limbCount));
  for (u64& x : v) x = rng() % 4 == 0 ? ~u64{0} : rng();  // runs of full limbs: long carries
  if (v.back() == 0) v.back() = 1;
  return FromLimbs(v);
}

bool Equal(const BigNumber& a, const BigNumber& b) { return CompareBig(a, b) == BigEqual; }

TEST_F(WideCell, EveryOperationStopsAtTheLimitAndNotBelowIt) {
  for (int bits : {512, 576, 1024, 2112, 4096}) {
    SCOPED_TRACE(bits);
    SetBigNumberBits(bits);
    ASSERT_EQ(BigNumberBits(), bits);
    const std::string limit = PowerOfTwoText(bits);
    const std::string top = MinusOneText(limit);
    BigNumber n;
    EXPECT_FALSE(DecimalToBig(limit, n));
    ASSERT_TRUE(DecimalToBig(top, n));
    EXPECT_EQ(BigToDecimal(n), top);
    BigNumber unchanged = n;
    EXPECT_FALSE(AddSmallBig(n, 1));
    EXPECT_TRUE(Equal(n, unchanged));
    EXPECT_FALSE(AddBig(n, SmallBig(1), n));
    EXPECT_TRUE(Equal(n, unchanged));

    const BigNumber half = PowerOfTwo(bits - 1);
    EXPECT_EQ(BigToDecimal(half), PowerOfTwoText(bits - 1));
    BigNumber sum;
    EXPECT_FALSE(AddBig(half, half, sum));
    EXPECT_TRUE(AddBig(half, Mersenne(bits - 1), sum));
    EXPECT_TRUE(Equal(sum, n));
    BigNumber shifted = half;
    EXPECT_FALSE(ShiftLeftBig(shifted, 1));
    EXPECT_TRUE(Equal(shifted, half));
    shifted = SmallBig(3);
    EXPECT_TRUE(ShiftLeftBig(shifted, static_cast<uint16_t>(bits - 2)));
    EXPECT_FALSE(ShiftLeftBig(shifted, 1));

    // The word rule: operands of B / 16 words together multiply, one word more gives 1.
    BigNumber a = Mersenne(bits / 2);
    BigNumber product;
    MultiplyBig(a, a, product);
    BigNumber check = n;  // (2^h - 1)^2 = (2^B - 1) - 2^(h+1) + 2
    BigNumber twice = PowerOfTwo(bits / 2 + 1);
    AbsDiffBig(check, twice, check);
    AddSmallBig(check, 2);
    EXPECT_TRUE(Equal(product, check));
    MultiplyBig(a, PowerOfTwo(bits / 2), product);
    EXPECT_TRUE(Equal(product, SmallBig(1)));
  }
}

TEST_F(WideCell, HighLimbsAreCopiedDeeplyAndFreedBelowTwoToThe512) {
  SetBigNumberBits(1024);
  BigNumber a = Mersenne(1000);
  EXPECT_FALSE(a.high.Empty());
  BigNumber b = a;
  ASSERT_TRUE(AddSmallBig(b, 2));
  EXPECT_EQ(BigToDecimal(a), MinusOneText(PowerOfTwoText(1000)));
  BigNumber c = PowerOfTwo(1000);
  AddSmallBig(c, 1);
  EXPECT_TRUE(Equal(b, c));
  const BigNumber kept = c;
  b = a;  // over a wide cell
  EXPECT_TRUE(Equal(b, a));
  const BigNumber& same = b;  // through a reference, which the compiler does not flag
  b = same;                   // to itself
  EXPECT_TRUE(Equal(b, a));
  BigNumber moved = std::move(c);
  EXPECT_TRUE(Equal(moved, kept));
  EXPECT_TRUE(c.high.Empty());  // NOLINT(bugprone-use-after-move): the move takes the block
  // A result below 2^512 in a cell that held a wide value holds nothing on the heap.
  BigNumber quotient;
  BigNumber remainder;
  DivModBig(a, PowerOfTwo(600), quotient, remainder);
  EXPECT_TRUE(quotient.high.Empty());
  EXPECT_FALSE(remainder.high.Empty());
  EXPECT_TRUE(Equal(quotient, Mersenne(400)));
  EXPECT_TRUE(Equal(remainder, Mersenne(600)));
  a = SmallBig(7);
  EXPECT_TRUE(a.high.Empty());
  EXPECT_EQ(a.length, 2);
}

// a = q b + r with r < b, by MultiplyBig and AddBig; gcd(p x, p y) = p gcd(x, y).
TEST_F(WideCell, DivisionAndGcdHoldTheirIdentities) {
  SetBigNumberBits(4096);
  std::mt19937_64 rng(4096);
  for (int i = 0; i < 300; ++i) {
    const int an = 1 + static_cast<int>(rng() % 63);  // q b within the word rule
    const int bn = 1 + static_cast<int>(rng() % an);
    const BigNumber a = RandomCell(rng, an);
    const BigNumber b = RandomCell(rng, bn);
    BigNumber q;
    BigNumber r;
    DivModBig(a, b, q, r);
    SCOPED_TRACE(::testing::Message() << an << " / " << bn << " limbs");
    EXPECT_EQ(CompareBig(r, b), BigSmaller);
    BigNumber back;
    MultiplyBig(q, b, back);
    ASSERT_TRUE(AddBig(back, r, back));
    EXPECT_TRUE(Equal(back, a));
  }
  const BigNumber p = Mersenne(1279);
  struct Case {
    BigNumber x, y, gcd;
  } cases[] = {
      {PowerOfTwo(700), PowerOfTwo(900), PowerOfTwo(700)},
      {Mersenne(607), Mersenne(521), SmallBig(1)},
      {SmallBig(3 * 5 * 7), SmallBig(5 * 7 * 11), SmallBig(35)},
      {Mersenne(2000), Mersenne(1000), Mersenne(1000)},  // 2^a - 1 and 2^b - 1: 2^gcd(a, b) - 1
  };
  for (const Case& c : cases) {
    BigNumber px;
    BigNumber py;
    MultiplyBig(p, c.x, px);
    MultiplyBig(p, c.y, py);
    BigNumber g;
    GcdBig(px, py, g);
    BigNumber want;
    MultiplyBig(p, c.gcd, want);
    EXPECT_TRUE(Equal(g, want)) << BigToDecimal(c.x).size() << " digits";
  }
  BigNumber g;
  GcdBig(Mersenne(3000), Mersenne(1800), g);  // gcd(3000, 1800) = 600
  EXPECT_TRUE(Equal(g, Mersenne(600)));
}

// out R = a b (mod n), out < n, by the schoolbook product and long division.
void ExpectMontgomeryProduct(const u64* a, const u64* b, const u64* n, const u64* out, int size) {
  std::vector<u64> lhs(3 * size + 1, 0);
  std::vector<u64> rhs(2 * size + 1, 0);
  for (int i = 0; i < size; ++i) lhs[size + i] = out[i];
  limbs::MulN(rhs.data(), a, size, b, size);
  std::vector<u64> r1(size);
  std::vector<u64> r2(size);
  limbs::DivModN(lhs.data(), 2 * size, n, size, nullptr, r1.data());
  limbs::DivModN(rhs.data(), 2 * size, n, size, nullptr, r2.data());
  EXPECT_EQ(r1, r2);
  EXPECT_LT(limbs::CompareN(out, n, size), 0);
}

TEST_F(WideCell, MontgomeryKernelsOfNineToSixtyFourLimbsAgreeWithLongDivision) {
  std::mt19937_64 rng(64);
  for (int size : {9, 10, 11, 15, 16, 17, 24, 31, 32, 33, 47, 63, 64}) {
    SCOPED_TRACE(size);
    std::vector<std::vector<u64>> moduli;
    moduli.emplace_back(size, ~u64{0});  // 2^(64 size) - 1
    std::vector<u64> sparse(size, 0);
    sparse[0] = 1;
    sparse[size - 1] = 1;  // 2^(64 (size - 1)) + 1
    moduli.push_back(sparse);
    for (int i = 0; i < 3; ++i) {
      std::vector<u64> n(size);
      for (u64& x : n) x = rng();
      n[0] |= 1;
      if (i == 0) n[size - 1] >>= 40;  // a short top limb
      if (n[size - 1] == 0) n[size - 1] = 1;
      moduli.push_back(n);
    }
    for (const std::vector<u64>& n : moduli) {
      const u64 inverse = 0 - montgomery::InverseMod2To64(n[0]);
      for (int i = 0; i < 6; ++i) {
        std::vector<u64> a(size);
        std::vector<u64> b(size);
        for (u64& x : a) x = rng();
        for (u64& x : b) x = rng();
        if (i == 0) a.assign(n.begin(), n.end()), a[0] -= 1;  // n - 1
        if (i == 1) b.assign(size, 0), b[0] = 1;
        std::vector<u64> r(size);
        limbs::DivModN(a.data(), size, n.data(), size, nullptr, r.data());
        a = r;
        limbs::DivModN(b.data(), size, n.data(), size, nullptr, r.data());
        b = r;
        std::vector<u64> out(size);
        montgomery::kernel::MultiplyWide(a.data(), b.data(), n.data(), inverse, out.data(), size);
        ExpectMontgomeryProduct(a.data(), b.data(), n.data(), out.data(), size);
        montgomery::kernel::SquareWide(a.data(), n.data(), inverse, out.data(), size);
        ExpectMontgomeryProduct(a.data(), a.data(), n.data(), out.data(), size);
      }
    }
  }
}

// The field of a wide modulus: sums, differences and forms as plain modular arithmetic says.
TEST_F(WideCell, TheFieldOfAWideModulusAddsSubtractsAndRoundTrips) {
  SetBigNumberBits(4096);
  std::mt19937_64 rng(16);
  for (int size : {9, 16, 17, 24, 32}) {  // a b and a + n - b within 2^4096
    SCOPED_TRACE(size);
    BigNumber n = RandomCell(rng, size);
    std::vector<u64> nl = ToLimbs(n);
    nl[0] |= 1;
    n = FromLimbs(nl);
    const BigNumber a = RandomCell(rng, size);
    const BigNumber b = RandomCell(rng, size - 1);
    BigNumber q;
    BigNumber ar;
    BigNumber br;
    DivModBig(a, n, q, ar);
    DivModBig(b, n, q, br);
    montgomery::WithField(n, montgomery::Policy::Exact, [&](const auto& f) {
      using Value = typename std::decay_t<decltype(f)>::Value;
      auto value = [](const BigNumber& x) {
        Value v{};
        const std::vector<u64> l = ToLimbs(x);
        for (size_t i = 0; i < l.size(); ++i) v.limb[i] = l[i];
        return v;
      };
      auto cell = [&](const Value& v) {
        BigNumber x;
        limbs::Store(v.limb, f.m.size, x);
        return x;
      };
      const Value x = montgomery::ToForm(f.m, value(ar));
      const Value y = montgomery::ToForm(f.m, value(br));
      EXPECT_TRUE(Equal(cell(montgomery::FromForm(f.m, x)), ar));
      BigNumber sum;
      ASSERT_TRUE(AddBig(ar, br, sum));
      BigNumber rest;
      DivModBig(sum, n, q, rest);
      EXPECT_TRUE(Equal(cell(montgomery::FromForm(f.m, f.Add(x, y))), rest));
      BigNumber diff;  // (a - b) mod n = a + (n - b)
      AbsDiffBig(n, br, diff);
      ASSERT_TRUE(AddBig(diff, ar, diff));
      DivModBig(diff, n, q, rest);
      EXPECT_TRUE(Equal(cell(montgomery::FromForm(f.m, f.Subtract(x, y))), rest));
      BigNumber product;
      MultiplyBig(ar, br, product);
      DivModBig(product, n, q, rest);
      EXPECT_TRUE(Equal(cell(montgomery::FromForm(f.m, f.Multiply(x, y))), rest));
    });
  }
}

// base^e mod m by square and multiply on MultiplyBig and DivModBig.
BigNumber PlainPowMod(const BigNumber& base, const BigNumber& e, const BigNumber& m) {
  BigNumber q;
  BigNumber b;
  DivModBig(base, m, q, b);
  BigNumber r = SmallBig(1);
  const std::vector<u64> bits = ToLimbs(e);
  for (int i = 64 * static_cast<int>(bits.size()) - 1; i >= 0; --i) {
    MultiplyBig(r, r, r);
    DivModBig(r, m, q, r);
    if ((bits[i / 64] >> (i % 64)) & 1) {
      MultiplyBig(r, b, r);
      DivModBig(r, m, q, r);
    }
  }
  return r;
}

TEST_F(WideCell, PowersModuloWideNumbers) {
  SetBigNumberBits(4096);
  // Fermat's little theorem on Mersenne primes of 10 to 51 limbs, and its failure on products.
  for (int p : {521, 607, 1279, 2203, 2281}) {
    const BigNumber m = Mersenne(p);
    BigNumber e;
    DecrementBig(m, e);
    BigNumber r;
    PowModBig(SmallBig(3), e, m, r);
    EXPECT_TRUE(Equal(r, SmallBig(1))) << p;
  }
  BigNumber composite;
  MultiplyBig(Mersenne(521), Mersenne(607), composite);
  BigNumber e;
  DecrementBig(composite, e);
  BigNumber r;
  PowModBig(SmallBig(3), e, composite, r);
  EXPECT_FALSE(Equal(r, SmallBig(1)));
  // Random odd and even moduli against square and multiply.
  std::mt19937_64 rng(2048);
  for (int i = 0; i < 24; ++i) {
    const int size = 9 + static_cast<int>(rng() % 24);
    BigNumber m = RandomCell(rng, size);
    if (i % 3 == 0) {  // even
      std::vector<u64> l = ToLimbs(m);
      l[0] &= ~u64{1};
      m = FromLimbs(l);
    }
    const BigNumber base = RandomCell(rng, 1 + static_cast<int>(rng() % 64));
    const BigNumber exponent = RandomCell(rng, 1 + static_cast<int>(rng() % 3));
    BigNumber got;
    PowModBig(base, exponent, m, got);
    EXPECT_TRUE(Equal(got, PlainPowMod(base, exponent, m))) << size << " limbs, case " << i;
  }
}

}  // namespace
