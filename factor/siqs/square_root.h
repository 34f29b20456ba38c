#pragma once
// The square root step: over a dependency the product of (a x + b)^2 is X^2 and the product of
// the values is Y^2 with Y from the halved exponents; gcd(X - Y, n) then splits n about half
// the time.
#include <cstdint>
#include <functional>
#include <vector>

#include "factor/siqs/relations.h"
#include "factor/siqs/sieve.h"
#include "factor/siqs/wide_integer.h"

namespace siqs {

// a x + b of each relation, recomputed from its a entry and polynomial. Cost: one a set-up per
// distinct a, one b per run of relations of the same polynomial, then a product each.
class RelationValues {
 public:
  explicit RelationValues(const SieveContext& context) : c_(context) {}
  SignedWide Value(const Relation& r);

 private:
  const SieveContext& c_;
  uint32_t cachedA_ = UINT32_MAX;
  PolynomialA pa_;
  uint32_t cachedPolynomial_ = UINT32_MAX;  // of cachedA_
  SignedWide b_;
};

// A factor 1 < f < n from the relations of one dependency, or zero when this dependency splits
// n trivially (or its exponents are not all even, which would be a fault upstream).
// Cost: two Montgomery products per relation and a few per prime: a tenth of a second at 80
// digits, so `stop` (may be empty) is asked every 1024 relations and primes; when it answers
// true the result is zero and `stopped` is set.
Wide FactorFromDependency(const SieveContext& context, const std::vector<const Relation*>& rels,
                          RelationValues& values, const std::function<bool()>& stop, bool& stopped);

}  // namespace siqs
