#pragma once
// The arithmetic modulo an odd n as one interface over the Montgomery kernels, and the one place
// that turns a limb count known at run time into the kernels' compile-time size.
//
// A field holds the Modulus<N> and offers Multiply, Square, Add, Subtract, Canonical and One, so
// that a method is written once and runs on either policy:
// - ExactField: every value below n, as the kernels of montgomery.h keep them.
// - LooseField (two to eight limbs, n < R / 16): products and squares below 2n from operands
//   below 4n, no final subtraction; Add leaves the sum unreduced (the caller keeps it below 4n,
//   as a sum of two products is), Subtract keeps its result below 4n. A value stands for its
//   residue; Canonical gives the residue below n, for a gcd, an inverse or a comparison.
// On both, a value from Multiply, Square or Subtract, and a sum of two products, are valid
// operands of every operation; Canonical's result is a value of either.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "bignum/big_number.h"
#include "bignum/checked.h"
#include "bignum/limbs.h"
#include "bignum/montgomery.h"

namespace montgomery {

template <int N>
struct ExactField {
  static constexpr int Limbs = N;
  static constexpr bool Loose = false;
  using Value = Residue<N>;
  Modulus<N> m;

  MONTGOMERY_INLINE Value Multiply(const Value& a, const Value& b) const {
    return montgomery::Multiply(m, a, b);
  }
  MONTGOMERY_INLINE Value Square(const Value& a) const { return montgomery::Square(m, a); }
  MONTGOMERY_INLINE Value Add(const Value& a, const Value& b) const { return montgomery::Add(m, a, b); }
  MONTGOMERY_INLINE Value Subtract(const Value& a, const Value& b) const {
    return montgomery::Subtract(m, a, b);
  }
  MONTGOMERY_INLINE Value Canonical(const Value& a) const { return a; }
  MONTGOMERY_INLINE const Value& One() const { return m.one; }
};

template <int N>
struct LooseField {
  static constexpr int Limbs = N;
  static constexpr bool Loose = true;
  using Value = Residue<N>;
  Modulus<N> m;
  Residue<N> fourN;  // the bound of sums and differences

  explicit LooseField(const Modulus<N>& modulus)
      : m(modulus),
        fourN(AddUnreduced(AddUnreduced(modulus.n, modulus.n), AddUnreduced(modulus.n, modulus.n))) {}

  MONTGOMERY_INLINE Value Multiply(const Value& a, const Value& b) const { return MultiplyLoose(m, a, b); }
  MONTGOMERY_INLINE Value Square(const Value& a) const { return SquareLoose(m, a); }
  MONTGOMERY_INLINE Value Add(const Value& a, const Value& b) const {
    const Value r = AddUnreduced(a, b);
    ALIQUEST_CHECK(BelowMultiple(r, m.n, 4));
    return r;
  }
  MONTGOMERY_INLINE Value Subtract(const Value& a, const Value& b) const {
    return SubtractLoose(a, b, fourN);
  }
  MONTGOMERY_INLINE Value Canonical(const Value& a) const { return Tighten(m, a); }
  MONTGOMERY_INLINE const Value& One() const { return m.one; }
};

// Which policy a caller takes: the exact kernels only (a test whose values are compared, a
// power), or the loose ones where the modulus leaves room for them.
enum class Policy { Exact, LooseWhereRoom };

// f.template operator()<N>() with N the residue size for a modulus of `count` limbs (1..64), a
// compile-time constant inside f: the count itself up to eight (MaxFixedLimbs), then 16, 32 or
// 64, whose kernels run to the modulus's own count. The one switch over the sizes. Fixed only:
// the sizes past eight are not built (a layer whose residues hold eight limbs).
template <bool FixedOnly = false, typename F>
MONTGOMERY_INLINE decltype(auto) WithLimbCount(int count, F&& f) {
  ALIQUEST_CHECK(count >= 1 && count <= (FixedOnly ? MaxFixedLimbs : limbs::MaxCellLimbs));
  switch (count) {
    case 1: return f.template operator()<1>();
    case 2: return f.template operator()<2>();
    case 3: return f.template operator()<3>();
    case 4: return f.template operator()<4>();
    case 5: return f.template operator()<5>();
    case 6: return f.template operator()<6>();
    case 7: return f.template operator()<7>();
    default:
      if constexpr (!FixedOnly) {
        if (count > 32) return f.template operator()<64>();
        if (count > 16) return f.template operator()<32>();
        if (count > MaxFixedLimbs) return f.template operator()<16>();
      }
      return f.template operator()<MaxFixedLimbs>();
  }
}

// f(field) with the field of the odd modulus n (n >= 3): ExactField<N>, or LooseField<N> when
// `policy` allows it and n has the room, N the limb count of n. Returns what f returns (the
// same type for every field). Cost: the modulus's constants (two long divisions), then f.
template <typename F>
decltype(auto) WithField(const BigNumber& n, Policy policy, F&& f) {
  uint64_t all[limbs::MaxCellLimbs];
  const int width = limbs::LimbCount(n);
  const int count = limbs::LoadAll(n, all, width);
  return WithLimbCount(count, [&]<int N>() -> decltype(auto) {
    Residue<N> value{};
    for (int i = 0; i < count; ++i) value.limb[i] = all[i];
    const Modulus<N> m = MakeModulus(value);
    if constexpr (N >= 2 && N <= MaxFixedLimbs) {
      if (policy == Policy::LooseWhereRoom && HasLooseRoom(m)) return f(LooseField<N>(m));
    }
    return f(ExactField<N>{m});
  });
}

// base^e on the field f, e the limbs e[0..] of `bits` bits (its top bit set, bits >= 1), by
// sliding windows from the top (table[i] = base^(2i + 1)): of up to five bits, six for wide
// exponents of wide moduli, where the 16 more table products save more window products.
// Cost: one square per bit and about one product per w + 1 bits, 2^(w - 1) products for the
// table.
template <typename F>
typename F::Value Power(const F& f, const typename F::Value& base, const uint64_t* e, int bits) {
  using Value = typename F::Value;
  constexpr bool Wide = F::Limbs > MaxFixedLimbs;
  const int width = Wide && bits > 1536 ? 6 : 5;
  auto bit = [&](int i) { return static_cast<int>((e[i / 64] >> (i % 64)) & 1); };
  Value table[Wide ? 32 : 16];
  table[0] = base;
  const Value square = f.Square(base);
  for (int i = 1; i < 1 << (width - 1); ++i) table[i] = f.Multiply(table[i - 1], square);
  Value r = f.One();
  bool started = false;
  for (int i = bits - 1; i >= 0;) {
    if (bit(i) == 0) {
      r = f.Square(r);
      --i;
      continue;
    }
    int low = i >= width - 1 ? i - (width - 1) : 0;  // the window i..low, ending in a set bit
    while (bit(low) == 0) ++low;
    int digit = 0;
    for (int k = i; k >= low; --k) digit = 2 * digit + bit(k);
    if (started) {
      for (int k = i; k >= low; --k) r = f.Square(r);
      r = f.Multiply(r, table[digit / 2]);
    } else {
      r = table[digit / 2];
      started = true;
    }
    i = low - 1;
  }
  return r;
}

}  // namespace montgomery
