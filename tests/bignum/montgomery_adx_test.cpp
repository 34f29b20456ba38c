// The Montgomery kernels past eight limbs on both paths, the carry-chain kernels (where the
// processor has them) and the portable ones, forced by the dispatch setting: products and
// squares against the tests' own schoolbook product and shift-and-subtract remainder, and
// powers against Euler's theorem on products of Mersenne primes and against repeated products.
#include "bignum/montgomery_adx.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bignum/big_number.h"
#include "bignum/limbs.h"
#include "bignum/montgomery.h"

namespace {

using u64 = uint64_t;
using u128 = unsigned __int128;
using Limbs = std::vector<u64>;

// The word arithmetic of these tests, least significant limb first.
Limbs Product(const Limbs& a, const Limbs& b) {
  Limbs p(a.size() + b.size(), 0);
  for (size_t i = 0; i < a.size(); ++i) {
    u64 carry = 0;
    for (size_t j = 0; j < b.size(); ++j) {
      const u128 s = static_cast<u128>(a[i]) * b[j] + p[i + j] + carry;
      p[i + j] = static_cast<u64>(s);
      carry = static_cast<u64>(s >> 64);
    }
    p[i + b.size()] = carry;
  }
  return p;
}

bool NotBelow(const Limbs& r, const Limbs& n) {  // r has one limb more than n
  if (r.back() != 0) return true;
  for (size_t i = n.size(); i-- > 0;)
    if (r[i] != n[i]) return r[i] > n[i];
  return true;
}

// x mod n one bit at a time from the top: r := 2r + bit, less n when r >= n.
Limbs Remainder(const Limbs& x, const Limbs& n) {
  Limbs r(n.size() + 1, 0);
  for (size_t bit = 64 * x.size(); bit-- > 0;) {
    for (size_t i = r.size() - 1; i > 0; --i) r[i] = (r[i] << 1) | (r[i - 1] >> 63);
    r[0] = (r[0] << 1) | ((x[bit / 64] >> (bit % 64)) & 1);
    if (NotBelow(r, n)) {
      u64 borrow = 0;
      for (size_t i = 0; i < r.size(); ++i) {
        const u64 ni = i < n.size() ? n[i] : 0;
        const u128 d = static_cast<u128>(r[i]) - ni - borrow;
        r[i] = static_cast<u64>(d);
        borrow = static_cast<u64>(d >> 64) & 1;
      }
    }
  }
  r.pop_back();
  return r;
}

// out R mod n = product (the remainder of a b) and out < n, for R = 2^(64 size).
void ExpectMontgomeryProduct(const Limbs& product, const Limbs& n, const Limbs& out) {
  Limbs shifted(2 * n.size(), 0);
  for (size_t i = 0; i < n.size(); ++i) shifted[n.size() + i] = out[i];
  EXPECT_EQ(Remainder(shifted, n), product);
  EXPECT_EQ(Remainder(out, n), out);
}

BigNumber Cell(const Limbs& v) {
  BigNumber n;
  limbs::Store(v.data(), static_cast<int>(v.size()), n);
  return n;
}

Limbs Trimmed(Limbs v) {
  while (v.size() > 1 && v.back() == 0) v.pop_back();
  return v;
}

Limbs FromCell(const BigNumber& n) {
  Limbs v(limbs::MaxCellLimbs, 0);
  v.resize(static_cast<size_t>(std::max(1, limbs::LoadAll(n, v.data(), limbs::MaxCellLimbs))));
  return Trimmed(v);
}

// 2^p - 1 and 2^p - 2 on `size` limbs.
Limbs Mersenne(int p, int size, u64 less = 1) {
  Limbs v(static_cast<size_t>(size), 0);
  for (int i = 0; i < p; ++i) v[i / 64] |= u64{1} << (i % 64);
  v[0] -= less - 1;
  return v;
}

// Every test runs once on each path; the carry-chain one only where the processor has it.
class WideKernels : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam() && !montgomery::adx::Supported()) GTEST_SKIP() << "no BMI2 and ADX here";
    montgomery::adx::Enable(GetParam());
    ASSERT_EQ(montgomery::adx::Enabled(), GetParam());
    SetBigNumberBits(4096);
  }
  void TearDown() override {
    montgomery::adx::Enable(true);
    SetBigNumberBits(512);
  }
};

INSTANTIATE_TEST_SUITE_P(Paths, WideKernels, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "CarryChains" : "Portable");
                         });

TEST_P(WideKernels, ProductsAndSquaresAgreeWithTheSchoolbookRemainder) {
  std::mt19937_64 rng(1024);
  for (int size : {9, 16, 17, 31, 32, 33, 63, 64}) {
    SCOPED_TRACE(size);
    std::vector<Limbs> moduli;
    moduli.emplace_back(size, ~u64{0});  // all-ones limbs: 2^(64 size) - 1
    moduli.push_back(Mersenne(64 * size - 3, size));
    Limbs sparse(size, 0);  // 2^(64 (size - 1)) + 1: a top limb of one bit
    sparse[0] = 1;
    sparse[size - 1] = 1;
    moduli.push_back(sparse);
    Limbs random(size);
    for (u64& x : random) x = rng();
    random[0] |= 1;
    random[size - 1] |= u64{1} << 63;
    moduli.push_back(random);
    for (const Limbs& n : moduli) {
      const u64 inverse = 0 - montgomery::InverseMod2To64(n[0]);
      Limbs nMinusOne = n;
      nMinusOne[0] -= 1;
      Limbs one(size, 0);
      one[0] = 1;
      const Limbs zero(size, 0);
      const Limbs ones = Remainder(Limbs(size, ~u64{0}), n);
      std::vector<Limbs> operands = {zero, one, nMinusOne, ones};
      for (int i = 0; i < 2; ++i) {
        Limbs x(size);
        for (u64& limb : x) limb = rng();
        operands.push_back(Remainder(x, n));
      }
      for (size_t i = 0; i < operands.size(); ++i) {
        const Limbs& a = operands[i];
        const Limbs& b = operands[(i + 2) % operands.size()];
        const Limbs ab = Remainder(Product(a, b), n);
        const Limbs aa = Remainder(Product(a, a), n);
        Limbs out(size);
        montgomery::kernel::MultiplyWide(a.data(), b.data(), n.data(), inverse, out.data(), size);
        ExpectMontgomeryProduct(ab, n, out);
        montgomery::kernel::SquareWide(a.data(), n.data(), inverse, out.data(), size);
        ExpectMontgomeryProduct(aa, n, out);
        // The result written over an operand.
        Limbs x = a;
        montgomery::kernel::MultiplyWide(x.data(), b.data(), n.data(), inverse, x.data(), size);
        ExpectMontgomeryProduct(ab, n, x);
        x = a;
        montgomery::kernel::SquareWide(x.data(), n.data(), inverse, x.data(), size);
        ExpectMontgomeryProduct(aa, n, x);
      }
    }
  }
}

// a^phi(n) = 1 mod n for n a product of distinct Mersenne primes, phi(n) the product of the
// 2^p - 2; and a^(phi(n) + 1) = a. The moduli fill 16, 32 and 64 limbs.
TEST_P(WideKernels, PowersHoldEulersTheoremOnProductsOfMersennePrimes) {
  const std::vector<std::vector<int>> cases = {
      {521, 127, 107, 89, 61, 31, 19, 13},  // 968 bits
      {1279, 607, 127},                     // 2013 bits
      {3217, 607, 127, 61, 31},             // 4043 bits
      {607},                                // 10 limbs
      {2203},                               // 35 limbs
  };
  for (const std::vector<int>& primes : cases) {
    Limbs n = {1};
    Limbs phi = {1};
    for (int p : primes) {
      const int size = (p + 63) / 64;
      n = Trimmed(Product(n, Mersenne(p, size)));
      phi = Trimmed(Product(phi, Mersenne(p, size, 2)));
    }
    SCOPED_TRACE(n.size());
    for (u64 a : {u64{3}, u64{0x9e3779b97f4a7c15}}) {
      BigNumber r;
      PowModBig(Cell({a}), Cell(phi), Cell(n), r);
      EXPECT_EQ(FromCell(r), Limbs{1}) << a;
      Limbs phiPlusOne = phi;
      phiPlusOne[0] += 1;  // phi is even
      PowModBig(Cell({a}), Cell(phiPlusOne), Cell(n), r);
      EXPECT_EQ(FromCell(r), Limbs{a});
    }
  }
}

// x^e for e = 1..40 against e - 1 products and remainders in the word arithmetic.
TEST_P(WideKernels, PowersOfSmallExponentsAreRepeatedProducts) {
  std::mt19937_64 rng(40);
  for (int size : {9, 16, 33}) {
    SCOPED_TRACE(size);
    Limbs n(size);
    for (u64& x : n) x = rng();
    n[0] |= 1;
    Limbs x(size);
    for (u64& limb : x) limb = rng();
    x = Remainder(x, n);
    Limbs expected = x;
    for (u64 e = 1; e <= 40; ++e) {
      BigNumber r;
      PowModBig(Cell(x), Cell({e}), Cell(n), r);
      EXPECT_EQ(FromCell(r), Trimmed(expected)) << e;
      expected = Remainder(Product(expected, x), n);
    }
  }
}

}  // namespace
