// SmallRhoFindFactor: Brent's cycle search from stages of 128 steps on (every factor of n is
// above 7919, so no cycle is shorter than the first stages would catch), the differences of a
// batch multiplied together, one gcd a batch.
#include "factor/small_rho.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "bignum/limbs.h"
#include "factor/small_field.h"

namespace {

constexpr uint64_t Batch = 128;
constexpr uint64_t FirstStage = 128;

template <typename F>
bool Rho(const F& f, uint64_t steps, typename F::Value& g) {
  using V = typename F::Value;
  const V c = f.One();  // 1
  auto step = [&f, &c](const V& v) { return f.Add(f.Square(v), c); };
  const V n = f.Modulus();
  V one{};
  small::LoadLimbs(std::array<uint64_t, 3>{1, 0, 0}.data(), one);
  V y = f.ToForm(2);
  uint64_t done = 0;
  for (uint64_t i = 0; i < FirstStage; ++i) y = step(y);
  done += FirstStage;
  for (uint64_t r = FirstStage; done < steps; r *= 2) {
    const V x = y;
    for (uint64_t k = 0; k < r && done < steps; k += Batch) {
      const V start = y;
      const uint64_t count = std::min(Batch, r - k);
      V q = f.One();
      for (uint64_t i = 0; i < count; ++i) {
        y = step(y);
        q = f.Multiply(q, f.Subtract(x, y));
      }
      done += count;
      g = small::GcdWith(f.Canonical(q), n);
      if (g == one) continue;
      if (g == n) {
        // Every prime at once in this batch: step by step from its start.
        V v = start;
        for (uint64_t i = 0; i < count; ++i) {
          v = step(v);
          g = small::GcdWith(f.Canonical(f.Subtract(x, v)), n);
          if (!(g == one)) break;
        }
        return !(g == one) && !(g == n);
      }
      return true;
    }
    // The next stage starts from the point reached: Brent's x is the last value of the stage.
  }
  return false;
}

}  // namespace

bool SmallRhoFindFactor(const BigNumber& n, uint64_t steps, BigNumber& factor) {
  uint64_t all[limbs::CellLimbs];
  const int count = limbs::Load(n, all);
  if (count == 0 || count > 3 || (all[0] & 1) == 0 || (count == 1 && all[0] < 3)) return false;
  return small::WithSmallField(n, [&](const auto& f) {
    typename std::decay_t<decltype(f)>::Value g{};
    if (!Rho(f, steps, g)) return false;
    factor = small::CellOf(g, std::decay_t<decltype(f)>::Limbs);
    return true;
  });
}
