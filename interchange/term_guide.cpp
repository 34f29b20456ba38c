// Drivers and guides of chain terms.
#include "interchange/term_guide.h"

#include <algorithm>

#include "bignum/decimal.h"

namespace {

// True when q divides 2^(k+1) - 1, i.e. 2^(k+1) = 1 mod q.
bool DividesMersenne(const BigNumber& q, uint16_t k) {
  static const BigNumber one = SmallBig(1);
  BigNumber power;
  // For k = 3 this is 16 mod q: 1 for q = 3 and q = 5, but 2 for q = 7, which therefore stays out.
  PowModBig(SmallBig(2), SmallBig(k + 1u), q, power);
  return CompareBig(power, one) == BigEqual;
}

}  // namespace

TermGuide GuideOf(const ListedTerm& term) {
  TermGuide guide;
  BigNumber odd = term.value;
  guide.powerOfTwo = HalveWhileEven(odd);
  // An unfinished term keeps its power of 2 but leaves the label empty.
  if (!term.factored) return guide;
  guide.known = true;
  const uint16_t k = guide.powerOfTwo;
  if (k == 0) {
    guide.label = "odd";
    return guide;
  }
  static const BigNumber two = SmallBig(2);
  TermFactors part;
  for (const PrimePower& power : term.factors) {
    if (CompareBig(power.prime, two) != BigEqual && DividesMersenne(power.prime, k)) {
      part.push_back(power);
    }
  }
  // The listed factors may stand in any order; the label needs them ascending.
  std::sort(part.begin(), part.end(), [](const PrimePower& a, const PrimePower& b) {
    return CompareBig(a.prime, b.prime) == BigSmaller;
  });
  guide.label = std::string("2^").append(std::to_string(k));
  unsigned twos = 0;  // the exponent of 2 in sigma(m)
  bool squareFree = true;
  for (const PrimePower& power : part) {
    guide.label.append("\xC2\xB7").append(BigToDecimal(power.prime));
    if (power.exponent > 1) guide.label.append("^").append(std::to_string(power.exponent));
    squareFree = squareFree && power.exponent == 1;
    BigNumber q1 = power.prime;
    AddSmallBig(q1, 1);
    // For a square-free m, sigma(m) is the product of the q + 1, so their halvings add up. With
    // 2^3·3·5, 4 gives 2 and 6 gives 1, together 3 >= k: a driver. 2^3·3 reaches only 2.
    twos += HalveWhileEven(q1);
  }
  guide.driver = !part.empty() && squareFree && twos >= k;
  return guide;
}
