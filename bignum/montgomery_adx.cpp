// Products and squares as rows of t += x y[] on mulx, adcx and adox, then Montgomery's
// reduction of the double-length result row by row (REDC): for each low limb, m = t[i] (-n^-1)
// clears it by t += m n 2^(64 i), and the upper half is the result, below 2n.
#include "bignum/montgomery_adx.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "bignum/montgomery.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace montgomery::adx {

namespace {

#if defined(__x86_64__)

bool ProcessorHasThem() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  const unsigned bmi2 = 1u << 8, adx = 1u << 19;
  return (ebx & bmi2) != 0 && (ebx & adx) != 0;
}

// t[0..count] += x[0..count) y + top 2^(64 count), returning the carry out of t[count] (0 or
// 1; the caller's top). Two limbs a turn: the low half of each product goes into t on the OF
// chain, the high half into the next limb on the CF chain. An odd count enters the turn at its
// second limb. The counter runs from -count up to 0 by lea and jrcxz, which leave the flags
// alone. count >= 1.
inline u64 AddRow(u64* t, const u64* x, u64 y, long count, u64 top) {
  u64 low0, high0, low1, high1;
  long i = -count;
  asm volatile(
      "xor %k[h0], %k[h0]\n\t"
      "xor %k[h1], %k[h1]\n\t"
      "test $1, %[i]\n\t"  // clears CF and OF
      "jz 1f\n\t"
      "lea -1(%[i]), %[i]\n\t"
      "jmp 2f\n"
      "1:\n\t"
      "mulx (%[x],%[i],8), %[l0], %[h0]\n\t"
      "adcx %[h1], %[l0]\n\t"
      "adox (%[t],%[i],8), %[l0]\n\t"
      "mov %[l0], (%[t],%[i],8)\n"
      "2:\n\t"
      "mulx 8(%[x],%[i],8), %[l1], %[h1]\n\t"
      "adcx %[h0], %[l1]\n\t"
      "adox 8(%[t],%[i],8), %[l1]\n\t"
      "mov %[l1], 8(%[t],%[i],8)\n\t"
      "lea 2(%[i]), %[i]\n\t"
      "jrcxz 3f\n\t"
      "jmp 1b\n"
      "3:\n\t"
      "mov $0, %k[l0]\n\t"
      "adcx %[l0], %[h1]\n\t"
      "adox %[l0], %[h1]\n\t"  // the row's carry limb
      "add %[top], %[h1]\n\t"
      "adc $0, %k[l0]\n\t"
      "add %[h1], (%[t])\n\t"
      "adc $0, %k[l0]\n\t"  // at most one of the two carries
      : [l0] "=&r"(low0), [h0] "=&r"(high0), [l1] "=&r"(low1), [h1] "=&r"(high1), [i] "+c"(i)
      : [x] "r"(x + count), [t] "r"(t + count), "d"(y), [top] "r"(top)
      : "cc", "memory");
  return low0;
}

// The same for a count fixed at compile time, the turns written out (.rept): for the moduli
// that fill their residue, no counter and no branches.
template <int Count>
inline u64 AddRowFixed(u64* t, const u64* x, u64 y, u64 top) {
  u64 low0, high0, low1, high1;
  asm volatile(
      "xor %k[h0], %k[h0]\n\t"
      "xor %k[h1], %k[h1]\n\t"  // clears CF and OF
      ".set .Lk, 0\n\t"
      ".rept %c[pairs]\n\t"
      "mulx .Lk(%[x]), %[l0], %[h0]\n\t"
      "adcx %[h1], %[l0]\n\t"
      "adox .Lk(%[t]), %[l0]\n\t"
      "mov %[l0], .Lk(%[t])\n\t"
      "mulx .Lk+8(%[x]), %[l1], %[h1]\n\t"
      "adcx %[h0], %[l1]\n\t"
      "adox .Lk+8(%[t]), %[l1]\n\t"
      "mov %[l1], .Lk+8(%[t])\n\t"
      ".set .Lk, .Lk+16\n\t"
      ".endr\n\t"
      ".if %c[odd]\n\t"
      "mulx .Lk(%[x]), %[l0], %[h0]\n\t"
      "adcx %[h1], %[l0]\n\t"
      "adox .Lk(%[t]), %[l0]\n\t"
      "mov %[l0], .Lk(%[t])\n\t"
      "mov %[h0], %[h1]\n\t"
      ".endif\n\t"
      "mov $0, %k[l0]\n\t"
      "adcx %[l0], %[h1]\n\t"
      "adox %[l0], %[h1]\n\t"
      "add %[top], %[h1]\n\t"
      "adc $0, %k[l0]\n\t"
      "add %[h1], %c[end](%[t])\n\t"
      "adc $0, %k[l0]\n\t"
      : [l0] "=&r"(low0), [h0] "=&r"(high0), [l1] "=&r"(low1), [h1] "=&r"(high1)
      : [x] "r"(x), [t] "r"(t),
        "d"(y), [top] "r"(top), [pairs] "i"(Count / 2), [odd] "i"(Count % 2), [end] "i"(8 * Count)
      : "cc", "memory");
  return low0;
}

// t[0..2 count) := 2 t + the squares a[i]^2 at limbs 2i, 2i + 1: the doubling on the CF chain,
// the squares on the OF chain. The result fits (t holds the cross products of a a).
inline void DoubleAddSquares(u64* t, const u64* a, long count) {
  u64 low, high, x0, x1;
  long i = -count;
  asm volatile(
      "xor %k[lo], %k[lo]\n"  // clears CF and OF
      "1:\n\t"
      "mov (%[a],%[i],8), %%rdx\n\t"
      "mulx %%rdx, %[lo], %[hi]\n\t"
      "mov (%[t]), %[x0]\n\t"
      "mov 8(%[t]), %[x1]\n\t"
      "adcx %[x0], %[x0]\n\t"
      "adcx %[x1], %[x1]\n\t"
      "adox %[lo], %[x0]\n\t"
      "adox %[hi], %[x1]\n\t"
      "mov %[x0], (%[t])\n\t"
      "mov %[x1], 8(%[t])\n\t"
      "lea 16(%[t]), %[t]\n\t"
      "lea 1(%[i]), %[i]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n"
      : [lo] "=&r"(low), [hi] "=&r"(high), [x0] "=&r"(x0), [x1] "=&r"(x1), [i] "+c"(i), [t] "+r"(t)
      : [a] "r"(a + count)
      : "rdx", "cc", "memory");
}

// out := (t, top) - n when that is not negative, else t; (t, top) is below 2n. The borrow
// chain, then the choice by a mask, without a branch on the values.
inline void SubtractOnceBelow(const u64* t, u64 top, const u64* n, u64* out, long count) {
  u64 x, keep;
  long i = -count;
  asm volatile(
      "test %[i], %[i]\n"  // clears CF
      "1:\n\t"
      "mov (%[t],%[i],8), %[x]\n\t"
      "sbb (%[n],%[i],8), %[x]\n\t"
      "mov %[x], (%[o],%[i],8)\n\t"
      "lea 1(%[i]), %[i]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "sbb $0, %[top]\n\t"
      "sbb %[keep], %[keep]\n\t"  // all ones when (t, top) < n
      "mov %[count], %[i]\n\t"
      "neg %[i]\n"
      "3:\n\t"
      "mov (%[t],%[i],8), %[x]\n\t"
      "xor (%[o],%[i],8), %[x]\n\t"
      "and %[keep], %[x]\n\t"
      "xor %[x], (%[o],%[i],8)\n\t"
      "inc %[i]\n\t"
      "jnz 3b\n"
      : [x] "=&r"(x), [keep] "=&r"(keep), [i] "+c"(i), [top] "+r"(top)
      : [t] "r"(t + count), [n] "r"(n + count), [o] "r"(out + count), [count] "r"(count)
      : "cc", "memory");
}

// t[0..Count) := 0 by plain stores (a zeroed array of this length became rep stos, whose
// start-up costs as much as a row).
template <int Count>
inline void Clear(u64* t) {
  u64 zero;
  asm volatile(
      "xor %k[z], %k[z]\n\t"
      ".set .Lk, 0\n\t"
      ".rept %c[count]\n\t"
      "mov %[z], .Lk(%[t])\n\t"
      ".set .Lk, .Lk+8\n\t"
      ".endr\n\t"
      : [z] "=&r"(zero)
      : [t] "r"(t), [count] "i"(Count)
      : "cc", "memory");
}

// out := t / R mod n for t = t[0..2 size) below n R: each row clears the lowest limb left and
// carries into t[i + size], whose own carry (top) waits for the next row.
inline void Reduce(u64* t, const u64* n, u64 inverse, u64* out, int size) {
  u64 top = 0;
  for (int i = 0; i < size; ++i) top = AddRow(t + i, n, t[i] * inverse, size, top);
  SubtractOnceBelow(t + size, top, n, out, size);
}

template <int Size>
inline void ReduceFixed(u64* t, const u64* n, u64 inverse, u64* out) {
  u64 top = 0;
#pragma GCC unroll 64
  for (int i = 0; i < Size; ++i) top = AddRowFixed<Size>(t + i, n, t[i] * inverse, top);
  SubtractOnceBelow(t + Size, top, n, out, Size);
}

// The product's rows land on zeros past their ends: no carry leaves t[i + size].
template <int Size>
inline void MultiplyFixed(const u64* a, const u64* b, const u64* n, u64 inverse, u64* out) {
  u64 t[2 * Size];
  Clear<2 * Size>(t);
#pragma GCC unroll 64
  for (int i = 0; i < Size; ++i) AddRowFixed<Size>(t + i, a, b[i], 0);
  ReduceFixed<Size>(t, n, inverse, out);
}

// The cross products a[j] a[i] for j > i, once each: row i starts at limb 2i + 1.
template <int Size, int... I>
inline void CrossRowsFixed(u64* t, const u64* a, std::integer_sequence<int, I...>) {
  (AddRowFixed<Size - 1 - I>(t + 2 * I + 1, a + I + 1, a[I], 0), ...);
}

template <int Size>
inline void SquareFixed(const u64* a, const u64* n, u64 inverse, u64* out) {
  u64 t[2 * Size];
  Clear<2 * Size>(t);
  CrossRowsFixed<Size>(t, a, std::make_integer_sequence<int, Size - 1>{});
  DoubleAddSquares(t, a, Size);
  ReduceFixed<Size>(t, n, inverse, out);
}

#endif

std::atomic<bool> enabled{Supported()};

}  // namespace

bool Supported() {
#if defined(__x86_64__)
  static const bool has = ProcessorHasThem();
  return has;
#else
  return false;
#endif
}

bool Enabled() { return enabled.load(std::memory_order_relaxed); }

void Enable(bool on) { enabled.store(on && Supported(), std::memory_order_relaxed); }

#if defined(__x86_64__)

void MultiplyWide(const u64* a, const u64* b, const u64* n, u64 inverse, u64* out, int size) {
  if (size == 16) return MultiplyFixed<16>(a, b, n, inverse, out);
  u64 t[2 * limbs::MaxCellLimbs];
  std::fill(t, t + 2 * size, u64{0});
  for (int i = 0; i < size; ++i) AddRow(t + i, a, b[i], size, 0);
  Reduce(t, n, inverse, out, size);
}

void SquareWide(const u64* a, const u64* n, u64 inverse, u64* out, int size) {
  if (size == 16) return SquareFixed<16>(a, n, inverse, out);
  u64 t[2 * limbs::MaxCellLimbs];
  std::fill(t, t + 2 * size, u64{0});
  for (int i = 0; i + 1 < size; ++i) AddRow(t + 2 * i + 1, a + i + 1, a[i], size - 1 - i, 0);
  DoubleAddSquares(t, a, size);
  Reduce(t, n, inverse, out, size);
}

#else

void MultiplyWide(const u64*, const u64*, const u64*, u64, u64*, int) {}
void SquareWide(const u64*, const u64*, u64, u64*, int) {}

#endif

}  // namespace montgomery::adx
