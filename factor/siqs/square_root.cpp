/*
 * Multiplies the values a x + b of a dependency's relations modulo n, rebuilds the matching root
 * from halved prime exponents, and takes the gcd of their difference with n. RelationValues
 * supplies the values and remembers the last a and b, so the order of the relations decides how
 * often these are rebuilt. Both products stay in Montgomery form until the final subtraction.
 */
#include "factor/siqs/square_root.h"

#include <map>

#include "bignum/big_number.h"

namespace siqs {
namespace {

// Binary powering from the lowest bit: for e = 5 the result takes b and b^4. An exponent of 0
// gives 1 in the form.
Wide PowerInForm(const WideModulus& m, const Wide& baseInForm, uint64_t e) {
  Wide result = ToForm(m, WideFromU64(1));
  Wide b = baseInForm;
  while (e != 0) {
    if (e & 1) result = MontgomeryMultiply(m, result, b);
    b = MontgomeryMultiply(m, b, b);
    e >>= 1;
  }
  return result;
}

}  // namespace

SignedWide RelationValues::Value(const Relation& r) {
  if (r.aIndex != cachedA_) {
    pa_ = MakePolynomialA(c_.base, c_.sequence->Get(r.aIndex));
    cachedA_ = r.aIndex;
    // Polynomial numbers count within one a, so the same number under a new a must not reuse the
    // old b.
    cachedPolynomial_ = UINT32_MAX;
  }
  // Relations come in sieving order, the polynomial's relations together.
  if (r.polynomial != cachedPolynomial_) {
    b_ = BValue(pa_, r.polynomial);
    cachedPolynomial_ = r.polynomial;
  }
  return ValueAt(pa_, b_, r.x);
}

Wide FactorFromDependency(const SieveContext& c, const std::vector<const Relation*>& rels,
                          RelationValues& values, const std::function<bool()>& stop, bool& stopped) {
  stopped = false;
  size_t steps = 0;
  auto stoppedNow = [&] { return stop && ++steps % 1024 == 0 && (stopped = stop()); };
  WideModulus m;
  SetupModulus(m, c.n);
  Wide x = ToForm(m, WideFromU64(1));
  std::vector<uint32_t> exponent(c.base.prime.size(), 0);
  std::map<uint64_t, uint32_t> large;
  for (const Relation* r : rels) {
    if (stoppedNow()) return Wide{};
    Wide z = values.Value(*r).magnitude;
    // ToForm wants a value below n. The sign can be dropped because X and -X have the same square.
    if (CompareWide(z, c.n) >= 0) z = ReduceWide(z, c.n);
    x = MontgomeryMultiply(m, x, ToForm(m, z));
    for (uint32_t col : r->columns) ++exponent[col];
    for (uint64_t l : r->large) {
      if (l != 1) ++large[l];
    }
  }
  Wide y = ToForm(m, WideFromU64(1));
  // The base primes' powers gathered in one word while it holds them: one product modulo n
  // per word instead of a power per prime.
  uint64_t word = 1;
  auto flush = [&] {
    if (word == 1) return;
    Wide w = WideFromU64(word);
    if (CompareWide(w, c.n) >= 0) w = ReduceWide(w, c.n);  // n itself may fit a word
    y = MontgomeryMultiply(m, y, ToForm(m, w));
    word = 1;
  };
  for (size_t i = 0; i < exponent.size(); ++i) {
    if (stoppedNow()) return Wide{};
    if (exponent[i] % 2 != 0) return Wide{};
    // The sign column has no prime to multiply in; its parity was tested with the others just
    // above.
    if (i == SignColumn || exponent[i] == 0) continue;
    const uint64_t p = c.base.prime[i];
    for (uint32_t e = exponent[i] / 2; e > 0; --e) {
      // Tested by division before the product, so word * p cannot wrap.
      if (word > UINT64_MAX / p) flush();
      word *= p;
    }
  }
  flush();
  for (const auto& [prime, count] : large) {
    if (count % 2 != 0) return Wide{};
    Wide p = WideFromU64(prime);
    if (CompareWide(p, c.n) >= 0) p = ReduceWide(p, c.n);
    y = MontgomeryMultiply(m, y, PowerInForm(m, ToForm(m, p), count / 2));
  }
  const Wide xv = FromForm(m, x);
  const Wide yv = FromForm(m, y);
  // Wide holds no negative values, and the gcd is the same for either order.
  const Wide diff = CompareWide(xv, yv) >= 0 ? SubtractWide(xv, yv) : SubtractWide(yv, xv);
  if (IsZero(diff)) return Wide{};
  BigNumber g;
  GcdBig(BigFromWide(diff), BigFromWide(c.n), g);
  const Wide gw = WideFromBig(g);
  if (CompareWide(gw, WideFromU64(1)) == 0 || CompareWide(gw, c.n) == 0) return Wide{};
  return gw;
}

}  // namespace siqs
