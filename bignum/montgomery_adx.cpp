// Products and squares as rows of t += x y[] on mulx, adcx and adox, then Montgomery's
// reduction of the double-length result row by row (REDC): for each low limb, m = t[i] (-n^-1)
// clears it by t += m n 2^(64 i), and the upper half is the result, below 2n.
#include "bignum/montgomery_adx.h"

#include <algorithm>
#include <atomic>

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

// t[0..count) += x[0..count) y, returning the limb carried out (the sum fits count + 1 limbs).
// Two limbs a turn: the low half of each product goes into t on the OF chain, the high half
// into the next limb on the CF chain. An odd count enters the turn at its second limb. The
// counter runs from -count up to 0 by lea and jrcxz, which leave the flags alone.
inline u64 AddRow(u64* t, const u64* x, u64 y, long count) {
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
      "adox %[l0], %[h1]\n\t"
      : [l0] "=&r"(low0), [h0] "=&r"(high0), [l1] "=&r"(low1), [h1] "=&r"(high1), [i] "+c"(i)
      : [x] "r"(x + count), [t] "r"(t + count), "d"(y)
      : "cc", "memory");
  return high1;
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

// out := t / R mod n for t = t[0..2 size) below n R: each row clears the lowest limb left; the
// carry of row i goes into t[i + size], whose own carry waits for the next row.
inline void Reduce(u64* t, const u64* n, u64 inverse, u64* out, int size) {
  u64 top = 0;
  for (int i = 0; i < size; ++i) {
    const u64 carry = AddRow(t + i, n, t[i] * inverse, size);
    const limbs::u128 s = static_cast<limbs::u128>(t[i + size]) + carry + top;
    t[i + size] = static_cast<u64>(s);
    top = static_cast<u64>(s >> 64);
  }
  kernel::SubtractOnceBelowWide(t + size, top, n, out, size);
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
  u64 t[2 * limbs::MaxCellLimbs];
  std::fill(t, t + 2 * size, u64{0});
  // Row i reaches t[i + size - 1]; its carry is the first word of t[i + size].
  for (int i = 0; i < size; ++i) t[i + size] = AddRow(t + i, a, b[i], size);
  Reduce(t, n, inverse, out, size);
}

void SquareWide(const u64* a, const u64* n, u64 inverse, u64* out, int size) {
  u64 t[2 * limbs::MaxCellLimbs];
  std::fill(t, t + 2 * size, u64{0});
  // The cross products a[j] a[i] for j > i, once each: row i starts at limb 2i + 1.
  for (int i = 0; i + 1 < size; ++i) t[i + size] = AddRow(t + 2 * i + 1, a + i + 1, a[i], size - 1 - i);
  DoubleAddSquares(t, a, size);
  Reduce(t, n, inverse, out, size);
}

#else

void MultiplyWide(const u64*, const u64*, const u64*, u64, u64*, int) {}
void SquareWide(const u64*, const u64*, u64, u64*, int) {}

#endif

}  // namespace montgomery::adx
