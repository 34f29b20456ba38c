#pragma once
// The arithmetic modulo an odd n of one to three limbs for the small methods (small_ecm.h,
// small_rho.h), in Montgomery form, one interface for every size:
//   Multiply, Square, Add, Subtract, Canonical, One, Modulus, RSquared (R^2 mod n, plain),
//   ToForm, and the Value type.
// - One limb: native words on montgomery.h's one-limb product; every value below n.
// - Two limbs: native 128-bit words, the product reduced a word at a time. Below 2^124 the
//   values are loose: products and squares below 2n from operands below 4n, no final
//   subtraction; Add leaves the sum unreduced (the caller keeps it below 4n, as a sum of two
//   products is), Subtract keeps its result below 4n. From 2^124 every value is below n.
//   (Written on native words rather than on montgomery.h's limb arrays: inlined into a curve's
//   long formulas, the arrays' carry chains went through memory.)
// - Three limbs: montgomery.h's kernels, loose below 2^188 in the same sense.
// A value stands for its residue; Canonical gives the residue below n, for a gcd, an inverse or
// a comparison. A value from Multiply, Square or Subtract, and a sum of two products, are valid
// operands of every operation on every field.
#include <cstdint>

#include "bignum/big_number.h"
#include "bignum/limbs.h"
#include "bignum/montgomery.h"

namespace small {

using limbs::u128;
using limbs::u64;

inline u64 Low(u128 v) { return static_cast<u64>(v); }
inline u64 High(u128 v) { return static_cast<u64>(v >> 64); }

// The value's limbs, least significant first, and back.
inline void StoreLimbs(u64 v, u64* out) { out[0] = v; }
inline void StoreLimbs(u128 v, u64* out) {
  out[0] = Low(v);
  out[1] = High(v);
}
template <int N>
inline void StoreLimbs(const montgomery::Residue<N>& v, u64* out) {
  for (int i = 0; i < N; ++i) out[i] = v.limb[i];
}
inline void LoadLimbs(const u64* in, u64& v) { v = in[0]; }
inline void LoadLimbs(const u64* in, u128& v) { v = (static_cast<u128>(in[1]) << 64) | in[0]; }
template <int N>
inline void LoadLimbs(const u64* in, montgomery::Residue<N>& v) {
  for (int i = 0; i < N; ++i) v.limb[i] = in[i];
}

// a and b trade places when mask is all ones, without a branch; mask 0 leaves them.
inline void SwapIf(u64 mask, u64& a, u64& b) {
  const u64 t = (a ^ b) & mask;
  a ^= t;
  b ^= t;
}
inline void SwapIf(u64 mask, u128& a, u128& b) {
  const u128 wide = (static_cast<u128>(mask) << 64) | mask;
  const u128 t = (a ^ b) & wide;
  a ^= t;
  b ^= t;
}
template <int N>
inline void SwapIf(u64 mask, montgomery::Residue<N>& a, montgomery::Residue<N>& b) {
  for (int i = 0; i < N; ++i) SwapIf(mask, a.limb[i], b.limb[i]);
}

class Field1 {
 public:
  static constexpr int Limbs = 1;
  using Value = u64;

  explicit Field1(u64 n) : m_(montgomery::MakeModulus(montgomery::Residue<1>{{n}})) {}

  [[gnu::always_inline]] Value Multiply(Value a, Value b) const {
    return montgomery::kernel::Multiply1(a, b, m_.n.limb[0], m_.inverse);
  }
  [[gnu::always_inline]] Value Square(Value a) const { return Multiply(a, a); }
  // Sums and differences by masks: a branch here would be mispredicted half the time.
  [[gnu::always_inline]] Value Add(Value a, Value b) const {
    const u64 n = m_.n.limb[0];
    const u64 s = a + b;
    return s - (n & (0 - static_cast<u64>((s < a) | (s >= n))));
  }
  [[gnu::always_inline]] Value Subtract(Value a, Value b) const {
    return a - b + (m_.n.limb[0] & (0 - static_cast<u64>(a < b)));
  }
  Value Canonical(Value a) const { return a; }
  Value One() const { return m_.one.limb[0]; }
  Value Modulus() const { return m_.n.limb[0]; }
  Value RSquared() const { return m_.rSquared.limb[0]; }
  // value R mod n for a plain value below 2^64.
  Value ToForm(u64 plain) const { return Multiply(plain % m_.n.limb[0], m_.rSquared.limb[0]); }

 private:
  montgomery::Modulus<1> m_;
};

template <bool Loose>
class Field2 {
 public:
  static constexpr int Limbs = 2;
  using Value = u128;

  // Precondition: n odd, 2^64 < n < 2^124 when Loose.
  explicit Field2(u128 n) : n_(n), n0_(Low(n)), n1_(High(n)) {
    montgomery::Residue<2> value;
    montgomery::FromU128(n, value.limb);
    const montgomery::Modulus<2> m = montgomery::MakeModulus(value);
    inverse_ = m.inverse;
    one_ = montgomery::ToU128(m.one.limb);
    rSquared_ = montgomery::ToU128(m.rSquared.limb);
    fourN_ = 4 * n;
  }

  // (a b + m n) / 2^128 with m chosen a word at a time to clear the low words: below 2n for
  // a b < n 2^128.
  [[gnu::always_inline]] Value Multiply(Value a, Value b) const {
    const u64 a0 = Low(a), a1 = High(a), b0 = Low(b), b1 = High(b);
    const u128 p00 = static_cast<u128>(a0) * b0, p01 = static_cast<u128>(a0) * b1;
    const u128 p10 = static_cast<u128>(a1) * b0, p11 = static_cast<u128>(a1) * b1;
    const u128 middle = static_cast<u128>(High(p00)) + Low(p01) + Low(p10);
    return Reduce(Low(p00), Low(middle), p11 + High(p01) + High(p10) + High(middle));
  }
  [[gnu::always_inline]] Value Square(Value a) const {
    const u64 a0 = Low(a), a1 = High(a);
    const u128 p00 = static_cast<u128>(a0) * a0, p01 = static_cast<u128>(a0) * a1;
    const u128 p11 = static_cast<u128>(a1) * a1;
    const u128 middle = static_cast<u128>(High(p00)) + Low(p01) + Low(p01);
    return Reduce(Low(p00), Low(middle), p11 + High(p01) + High(p01) + High(middle));
  }
  [[gnu::always_inline]] Value Add(Value a, Value b) const {
    if constexpr (Loose) {
      return a + b;
    } else {
      const u128 s = a + b;
      return s - (n_ & Mask((s < a) | (s >= n_)));
    }
  }
  [[gnu::always_inline]] Value Subtract(Value a, Value b) const {
    return a - b + ((Loose ? fourN_ : n_) & Mask(a < b));
  }
  Value Canonical(Value a) const {
    if constexpr (Loose) {
      if (a >= 2 * n_) a -= 2 * n_;
      if (a >= n_) a -= n_;
    }
    return a;
  }
  Value One() const { return one_; }
  Value Modulus() const { return n_; }
  Value RSquared() const { return rSquared_; }
  Value ToForm(u64 plain) const { return Multiply(plain, rSquared_); }

 private:
  // All ones when the condition holds, else 0: a choice without a branch.
  [[gnu::always_inline]] static u128 Mask(bool condition) {
    const u64 word = 0 - static_cast<u64>(condition);
    return (static_cast<u128>(word) << 64) | word;
  }
  // (t0, t1, t23) + m n divided by 2^128 (the result of Multiply).
  [[gnu::always_inline]] Value Reduce(u64 t0, u64 t1, u128 t23) const {
    const u64 q0 = t0 * inverse_;
    const u128 x = static_cast<u128>(q0) * n0_ + t0;  // low word 0
    const u128 y = static_cast<u128>(q0) * n1_ + t1 + High(x);
    const u64 u1 = Low(y);
    const u128 z = t23 + High(y);  // may carry past 2^128 when n is within 2^65 of it
    const u64 q1 = u1 * inverse_;
    const u128 x1 = static_cast<u128>(q1) * n0_ + u1;  // low word 0
    const u128 y1 = static_cast<u128>(q1) * n1_ + High(x1);
    if constexpr (Loose) {
      return z + y1;
    } else {
      // Below 2n, which may pass 2^128 from 2^127 on: both carries count.
      const u128 s = z + y1;
      return s - (n_ & Mask((z < t23) | (s < z) | (s >= n_)));
    }
  }

  u128 n_;
  u64 n0_, n1_;
  u64 inverse_;  // -n^-1 mod 2^64
  u128 one_;
  u128 rSquared_;
  u128 fourN_;
};

template <bool Loose>
class Field3 {
 public:
  static constexpr int Limbs = 3;
  using Value = montgomery::Residue<3>;

  // 2n and 4n only where they fit three limbs, the loose range (the exact field needs neither).
  explicit Field3(const montgomery::Modulus<3>& m) : m_(m), twoN_{}, fourN_{} {
    if constexpr (Loose) {
      twoN_ = montgomery::AddUnreduced(m.n, m.n);
      fourN_ = montgomery::AddUnreduced(twoN_, twoN_);
    }
  }

  [[gnu::always_inline]] Value Multiply(const Value& a, const Value& b) const {
    if constexpr (Loose) {
      return montgomery::MultiplyLoose(m_, a, b);
    } else {
      return montgomery::Multiply(m_, a, b);
    }
  }
  [[gnu::always_inline]] Value Square(const Value& a) const {
    if constexpr (Loose) {
      return montgomery::SquareLoose(m_, a);
    } else {
      return montgomery::Square(m_, a);
    }
  }
  [[gnu::always_inline]] Value Add(const Value& a, const Value& b) const {
    if constexpr (Loose) {
      return montgomery::AddUnreduced(a, b);
    } else {
      return montgomery::Add(m_, a, b);
    }
  }
  [[gnu::always_inline]] Value Subtract(const Value& a, const Value& b) const {
    if constexpr (Loose) {
      return montgomery::SubtractLoose(a, b, fourN_);
    } else {
      return montgomery::Subtract(m_, a, b);
    }
  }
  Value Canonical(Value a) const {
    if constexpr (Loose) {
      montgomery::kernel::SubtractOnceBelow<3>(a.limb, 0, twoN_.limb, a.limb);
      montgomery::kernel::SubtractOnceBelow<3>(a.limb, 0, m_.n.limb, a.limb);
    }
    return a;
  }
  Value One() const { return m_.one; }
  Value Modulus() const { return m_.n; }
  Value RSquared() const { return m_.rSquared; }
  Value ToForm(u64 plain) const { return montgomery::Multiply(m_, Value{{plain, 0, 0}}, m_.rSquared); }

 private:
  montgomery::Modulus<3> m_;
  Value twoN_;
  Value fourN_;
};

// gcd(a, n) for the canonical a (0 gives n).
inline u64 GcdWith(u64 a, u64 n) { return limbs::Gcd64(a, n); }
inline u128 GcdWith(u128 a, u128 n) { return limbs::Gcd128(a, n); }
inline montgomery::Residue<3> GcdWith(const montgomery::Residue<3>& a, const montgomery::Residue<3>& n) {
  BigNumber x, m, g;
  limbs::Store(a.limb, 3, x);
  limbs::Store(n.limb, 3, m);
  GcdBig(x, m, g);
  uint64_t all[limbs::CellLimbs];
  limbs::Load(g, all);
  return montgomery::Residue<3>{{all[0], all[1], all[2]}};
}

// The cell of a value's limbs.
template <typename V>
BigNumber CellOf(const V& v, int limbCount) {
  u64 limb[3] = {};
  StoreLimbs(v, limb);
  BigNumber cell;
  limbs::Store(limb, limbCount, cell);
  return cell;
}

// f(field) with the field of the odd n (3 <= n < 2^192): one, two or three limbs, loose where
// the modulus has the room.
template <typename Fn>
decltype(auto) WithSmallField(const BigNumber& n, Fn&& f) {
  u64 all[limbs::CellLimbs];
  const int count = limbs::Load(n, all);
  if (count <= 1) return f(Field1(all[0]));
  if (count == 2) {
    const u128 v = (static_cast<u128>(all[1]) << 64) | all[0];
    if (all[1] >> 60 == 0) return f(Field2<true>(v));
    return f(Field2<false>(v));
  }
  montgomery::Residue<3> value{{all[0], all[1], all[2]}};
  const montgomery::Modulus<3> m = montgomery::MakeModulus(value);
  if (montgomery::HasLooseRoom(m)) return f(Field3<true>(m));
  return f(Field3<false>(m));
}

}  // namespace small
