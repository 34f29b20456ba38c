// Long division on its special paths: the trial quotient 65535 and the add-back step. The
// cases are built so that the reference division takes these paths (its trace shows it), and
// the kernels must agree with it and with a = q * b + r, r < b.
#include <gtest/gtest.h>

#include <random>

#include "bignum/big_number.h"
#include "tests/bignum/bignum_cases.h"
#include "tests/support/literal_bignum.h"

namespace {

void ExpectDivision(const BigNumber& a, const BigNumber& b) {
  BigNumber q, r, rq, rr;
  DivModBig(a, b, q, r);
  literal::DivModBig(a, b, rq, rr);
  EXPECT_TRUE(SameCell(q, rq)) << BigToDecimal(a) << " / " << BigToDecimal(b);
  EXPECT_TRUE(SameCell(r, rr)) << BigToDecimal(a) << " % " << BigToDecimal(b);
  EXPECT_EQ(CompareBig(r, b), BigSmaller);
  literal::Wide back =
      literal::AddWide(literal::MultiplyWide(literal::ToWide(q), literal::ToWide(b)), literal::ToWide(r));
  EXPECT_EQ(literal::CompareWide(back, literal::ToWide(a)), BigEqual);
}

// a = ((b * q + (b - 1)) * 65536 + t): the last window's top word equals the divisor's.
TEST(Division, TrialQuotientMaximum) {
  std::mt19937_64 rng(3);
  for (int n = 2; n <= 31; ++n) {
    BigNumber b = RandomBig(rng, n);
    b.word[n - 1] |= 0x8000;  // no normalising shift: the top words compare directly
    if (b.word[0] == 0) b.word[0] = 1;
    int qWords = 1 + static_cast<int>(rng() % (BigWords - n));
    BigNumber q = RandomBig(rng, qWords);
    literal::Wide a = literal::MultiplyWide(literal::ToWide(b), literal::ToWide(q));
    BigNumber bMinus;
    DecrementBig(b, bMinus);
    a = literal::AddWide(a, literal::ToWide(bMinus));
    literal::Wide shift = literal::ToWide(SmallBig(65536));
    a = literal::MultiplyWide(a, shift);
    a = literal::AddWide(a, literal::ToWide(SmallBig(rng() % 65536)));
    BigNumber dividend;
    if (!literal::FromWide(a, dividend)) continue;
    literal::divisionTrace = {};
    ExpectDivision(dividend, b);
    EXPECT_GT(literal::divisionTrace.trialMax, 0) << n << " words";
  }
}

TEST(Division, AddBackStep) {
  // A classic: the two-word test leaves the trial quotient one too large.
  literal::divisionTrace = {};
  BigNumber a = {}, b = {};
  a.length = 8;
  a.word[2] = 0x8000;
  a.word[3] = 0x7FFF;
  b.length = 6;
  b.word[0] = 1;
  b.word[2] = 0x8000;
  ExpectDivision(a, b);
  EXPECT_EQ(literal::divisionTrace.addBack, 1);

  // The same shape with 64-bit digits (2^63 - 1, 2^63, 0, 0 over 2^63, 0, 1): the step of a
  // division on wider digits, which random operands almost never reach.
  a = {};
  a.length = 32;
  a.word[11] = 0x8000;
  for (int w = 12; w < 15; ++w) a.word[w] = 0xFFFF;
  a.word[15] = 0x7FFF;
  b = {};
  b.length = 24;
  b.word[0] = 1;
  b.word[11] = 0x8000;
  ExpectDivision(a, b);

  // Operands rich in 0, 0x7FFF, 0x8000 and 0xFFFF words hit the step at every size.
  std::mt19937_64 rng(5);
  for (int n = 2; n <= 32; ++n) {
    literal::divisionTrace = {};
    for (int i = 0; i < 400 && literal::divisionTrace.addBack == 0; ++i) {
      BigNumber d = {};
      d.length = static_cast<uint16_t>(2 * n);
      const uint16_t pick[] = {0, 0, 1, 0x7FFF, 0x8000, 0xFFFF};
      for (int w = 0; w < n; ++w) d.word[w] = pick[rng() % 6];
      if (d.word[n - 1] == 0) d.word[n - 1] = 0x8000;
      int m = n + static_cast<int>(rng() % (BigWords - n + 1));
      BigNumber u = {};
      u.length = static_cast<uint16_t>(2 * m);
      for (int w = 0; w < m; ++w) u.word[w] = pick[rng() % 6];
      if (u.word[m - 1] == 0) u.word[m - 1] = 0x7FFF;
      ExpectDivision(u, d);
    }
    EXPECT_GT(literal::divisionTrace.addBack, 0) << n << " words";
  }
}

}  // namespace
