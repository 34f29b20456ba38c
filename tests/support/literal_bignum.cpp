/*
 * Computes on arrays of 16-bit words, lowest word first, one word or bit at a time. The Wide
 * functions hold the main arithmetic, and their Big counterparts widen the operands, call them and
 * narrow the result. Shifts, decrement, small sums and decimal text work on the BigNumber words
 * directly. A length counts bytes, so the words in use are length / 2, and the top word may be 0
 * only when the value is 0 in a single word. Comparison, and with it division and gcd, relies on
 * that.
 */
#include "tests/support/literal_bignum.h"

#include <cstring>

namespace literal {

// DivModWide only adds to these counters, so counts for one division need them zeroed before it.
DivisionTrace divisionTrace;

namespace {

int Words(const Wide& w) { return w.length / 2; }

// Every word is cleared, not just the one in use, because MultiplyWide adds to words of its result
// before it has stored anything there.
Wide Zero() {
  Wide w;
  std::memset(&w, 0, sizeof w);
  w.length = 2;
  return w;
}

Wide One() {
  Wide w = Zero();
  w.word[0] = 1;
  return w;
}

bool IsZero(const Wide& w) { return w.length == 2 && w.word[0] == 0; }

// Drop zero words from the top, keeping at least one.
void Normalise(Wide& w) {
  while (w.length > 2 && w.word[w.length / 2 - 1] == 0) w.length -= 2;
}

// One bit left over `words` words (w.length untouched).
void ShiftLeftOneBit(uint16_t* word, int words) {
  uint16_t carry = 0;
  for (int i = 0; i < words; ++i) {
    uint16_t out = word[i] >> 15;
    word[i] = static_cast<uint16_t>((word[i] << 1) | carry);
    carry = out;
  }
}

void ShiftRightOneBit(uint16_t* word, int words) {
  for (int i = 0; i < words; ++i) {
    uint16_t in = i + 1 < words ? static_cast<uint16_t>(word[i + 1] << 15) : 0;
    word[i] = static_cast<uint16_t>((word[i] >> 1) | in);
  }
}

}  // namespace

Wide ToWide(const BigNumber& n) {
  Wide w = Zero();
  w.length = n.length;
  for (int i = 0; i < n.length / 2; ++i) w.word[i] = n.word[i];
  return w;
}

bool FromWide(const Wide& w, BigNumber& n) {
  if (w.length > 2 * BigWords) return false;
  n = BigNumber{};
  n.length = w.length;
  for (int i = 0; i < w.length / 2; ++i) n.word[i] = w.word[i];
  return true;
}

// The longer number counts as the larger without a look at its words. A leading zero word would
// break this: {9, 0} would come out above {10}.
uint16_t CompareWide(const Wide& a, const Wide& b) {
  if (a.length != b.length) return a.length < b.length ? BigSmaller : BigLarger;
  for (int i = Words(a) - 1; i >= 0; --i) {
    if (a.word[i] != b.word[i]) return a.word[i] < b.word[i] ? BigSmaller : BigLarger;
  }
  return BigEqual;
}

Wide AddWide(const Wide& a, const Wide& b) {
  const Wide& l = CompareWide(a, b) == BigSmaller ? b : a;
  // Comparing addresses picks the operand that l did not take, also when both values are equal.
  const Wide& s = &l == &a ? b : a;
  Wide r = l;
  uint32_t carry = 0;
  int i = 0;
  for (; i < Words(s); ++i) {
    uint32_t t = uint32_t{l.word[i]} + s.word[i] + carry;
    r.word[i] = static_cast<uint16_t>(t);
    carry = t >> 16;
  }
  for (; i < Words(l); ++i) {
    uint32_t t = uint32_t{l.word[i]} + carry;
    r.word[i] = static_cast<uint16_t>(t);
    carry = t >> 16;
  }
  if (carry != 0) {
    r.word[Words(l)] = 1;
    r.length += 2;
  }
  return r;
}

Wide AbsDiffWide(const Wide& a, const Wide& b) {
  if (CompareWide(a, b) == BigEqual) return Zero();
  const Wide& l = CompareWide(a, b) == BigSmaller ? b : a;
  const Wide& s = &l == &a ? b : a;
  Wide r = l;
  int32_t borrow = 0;
  int i = 0;
  for (; i < Words(s); ++i) {
    int32_t t = int32_t{l.word[i]} - s.word[i] - borrow;
    borrow = t < 0 ? 1 : 0;
    // A negative t is lifted by 65536 and the borrow passed on: 0 - 1 becomes 65535 with borrow 1.
    r.word[i] = static_cast<uint16_t>(t + (borrow << 16));
  }
  for (; i < Words(l); ++i) {
    int32_t t = int32_t{l.word[i]} - borrow;
    borrow = t < 0 ? 1 : 0;
    r.word[i] = static_cast<uint16_t>(t + (borrow << 16));
  }
  Normalise(r);
  return r;
}

Wide MultiplyWide(const Wide& a, const Wide& b) {
  if (IsZero(a) || IsZero(b)) return Zero();
  Wide r = Zero();
  r.length = static_cast<uint16_t>(a.length + b.length);
  for (int j = 0; j < Words(b); ++j) {
    uint32_t carry = 0;
    for (int i = 0; i < Words(a); ++i) {
      // This cannot overflow 32 bits: 65535 * 65535 + 65535 + 65535 is exactly 2^32 - 1.
      uint32_t t = uint32_t{a.word[i]} * b.word[j] + r.word[i + j] + carry;
      r.word[i + j] = static_cast<uint16_t>(t);
      carry = t >> 16;
    }
    r.word[Words(a) + j] = static_cast<uint16_t>(carry);
  }
  // A product has as many words as both factors together or one fewer, so a single check is
  // enough.
  if (r.word[Words(r) - 1] == 0) r.length -= 2;
  return r;
}

void DivModWide(const Wide& a, const Wide& b, Wide& quotient, Wide& remainder) {
  uint16_t c = CompareWide(a, b);
  if (c == BigEqual) {
    quotient = One();
    remainder = Zero();
    return;
  }
  if (c == BigSmaller) {
    remainder = a;
    quotient = Zero();
    return;
  }
  // One-word divisors go through short division, since the long division below reads a second
  // divisor word.
  if (b.length == 2) {
    // A zero divisor gives quotient and remainder 0. Zero by zero has already left through the
    // equal case with quotient 1.
    if (b.word[0] == 0) {
      quotient = Zero();
      remainder = Zero();
      return;
    }
    Wide q = Zero();
    q.length = a.length;
    uint32_t rem = 0;
    for (int i = Words(a) - 1; i >= 0; --i) {
      // rem stays below the divisor, so each quotient digit fits a word. For {5, 1} (65541) by 10,
      // the top word gives 0 remainder 1, then 65541 gives 6554 remainder 1.
      uint32_t t = (rem << 16) | a.word[i];
      q.word[i] = static_cast<uint16_t>(t / b.word[0]);
      rem = t % b.word[0];
    }
    if (q.word[Words(q) - 1] == 0 && q.length > 2) q.length -= 2;
    quotient = q;
    remainder = Zero();
    remainder.word[0] = static_cast<uint16_t>(rem);
    return;
  }
  const int n = Words(b);
  const int m = Words(a) - n;
  Wide u = a;
  u.word[m + n] = 0;  // the extension word
  Wide v = b;
  // Shifting both numbers until the divisor's top bit is set keeps the trial digits close to the
  // true ones and leaves the quotient as it is. A top word of 3 needs s = 14, giving 0xC000. The
  // remainder comes out scaled by 2^s and is shifted back at the end. The search ends only because
  // the top word is not 0.
  int s = 0;
  while ((v.word[n - 1] << s & 0x8000) == 0) ++s;
  for (int i = 0; i < s; ++i) {
    ShiftLeftOneBit(u.word, m + n + 1);
    ShiftLeftOneBit(v.word, n);
  }
  const uint32_t w1 = v.word[n - 1];
  const uint32_t w2 = v.word[n - 2];
  Wide q = Zero();
  q.length = static_cast<uint16_t>(2 * (m + 1));
  for (int j = m; j >= 0; --j) {
    uint32_t u0 = u.word[j + n];
    uint32_t u1 = u.word[j + n - 1];
    uint32_t u2 = u.word[j + n - 2];
    uint32_t qw;
    // Dividing here would give 65536 or more, which is no digit. With the divisor's top bit set,
    // 65535 is at most one too large, and the add-back below takes care of that.
    if (u0 == w1) {
      qw = 65535;
      ++divisionTrace.trialMax;
    } else {
      uint32_t top = (u0 << 16) | u1;
      qw = top / w1;
      // Tests the trial digit against the second divisor word and lowers it while it is too large.
      // Once r reaches 65536 the test can no longer succeed. Each step down adds w1, at least
      // 32768, to r, so there are at most two.
      for (;;) {
        if (qw == 0 || w2 == 0) break;
        uint64_t r = uint64_t{top} - uint64_t{qw} * w1;
        if (r >= 65536) break;
        if (uint64_t{qw} * w2 > r * 65536 + u2) {
          --qw;
        } else {
          break;
        }
      }
    }
    // window -= qw * v (n words and the product's carry word)
    uint32_t carry = 0;
    int32_t borrow = 0;
    for (int i = 0; i <= n; ++i) {
      uint32_t p = i < n ? qw * v.word[i] + carry : carry;
      carry = p >> 16;
      int32_t t = int32_t{u.word[j + i]} - static_cast<int32_t>(p & 0xFFFF) - borrow;
      borrow = t < 0 ? 1 : 0;
      u.word[j + i] = static_cast<uint16_t>(t + (borrow << 16));
    }
    // The digit was one too large and the window went below zero. Adding the divisor once restores
    // it, and the carry out of the top cancels the borrow, so c2 is dropped.
    if (borrow != 0) {
      ++divisionTrace.addBack;
      --qw;
      uint32_t c2 = 0;
      for (int i = 0; i <= n; ++i) {
        uint32_t t = uint32_t{u.word[j + i]} + (i < n ? v.word[i] : 0) + c2;
        u.word[j + i] = static_cast<uint16_t>(t);
        c2 = t >> 16;
      }
    }
    q.word[j] = static_cast<uint16_t>(qw);
  }
  // Since a is larger than b, only the highest of the m + 1 digits can be 0.
  if (q.word[Words(q) - 1] == 0) q.length -= 2;
  Wide r = Zero();
  r.length = static_cast<uint16_t>(2 * n);
  for (int i = 0; i < n; ++i) r.word[i] = u.word[i];
  for (int i = 0; i < s; ++i) ShiftRightOneBit(r.word, n);
  Normalise(r);
  quotient = q;
  remainder = r;
}

uint16_t CompareBig(const BigNumber& a, const BigNumber& b) { return CompareWide(ToWide(a), ToWide(b)); }

bool AddBig(const BigNumber& a, const BigNumber& b, BigNumber& sum) {
  return FromWide(AddWide(ToWide(a), ToWide(b)), sum);
}

void AbsDiffBig(const BigNumber& a, const BigNumber& b, BigNumber& diff) {
  FromWide(AbsDiffWide(ToWide(a), ToWide(b)), diff);
}

void MultiplyBig(const BigNumber& a, const BigNumber& b, BigNumber& product) {
  // The rule goes by word counts, not by value: 17 and 16 words give the product 1 even where the
  // true product would fit 32 words.
  if (a.length / 2 + b.length / 2 > BigWords) {
    FromWide(One(), product);
    return;
  }
  FromWide(MultiplyWide(ToWide(a), ToWide(b)), product);
}

void DivModBig(const BigNumber& a, const BigNumber& b, BigNumber& quotient, BigNumber& remainder) {
  Wide q;
  Wide r;
  DivModWide(ToWide(a), ToWide(b), q, r);
  FromWide(q, quotient);
  FromWide(r, remainder);
}

// Zero is left alone with count 0, as halving it would not end. The top word is looked at before
// the shift, because a 1 there becomes 0 and shortens the number: {0, 1} (65536) ends as {1} with
// count 16.
uint16_t HalveWhileEven(BigNumber& n) {
  uint16_t count = 0;
  while ((n.word[0] & 1) == 0 && !(n.length == 2 && n.word[0] == 0)) {
    uint16_t top = n.word[n.length / 2 - 1];
    ShiftRightOneBit(n.word, n.length / 2);
    if (top <= 1 && n.length > 2) n.length -= 2;
    ++count;
  }
  return count;
}

bool ShiftLeftBig(BigNumber& n, uint16_t k) {
  BigNumber t = n;
  for (int i = 0; i < k; ++i) {
    int words = t.length / 2;
    // ShiftLeftOneBit drops the top bit, so it is read first and becomes a new top word: 0x8000 by
    // one gives {0, 1}. Working on the copy t keeps n unchanged on failure.
    bool out = (t.word[words - 1] & 0x8000) != 0;
    ShiftLeftOneBit(t.word, words);
    if (out) {
      if (words == BigWords) return false;
      t.word[words] = 1;
      t.length += 2;
    }
  }
  n = t;
  return true;
}

void DecrementBig(const BigNumber& source, BigNumber& target) {
  BigNumber t = source;
  for (int i = 0; i < t.length / 2; ++i) {
    // The test sees the word before the decrement: a 0 wraps to 65535 and the borrow moves on, so
    // {0, 1} becomes {65535}.
    if (t.word[i]-- != 0) break;
  }
  if (t.word[t.length / 2 - 1] == 0 && t.length > 2) t.length -= 2;
  target = t;
}

bool AddSmallBig(BigNumber& n, uint16_t k) {
  BigNumber t = n;
  uint32_t carry = k;
  int i = 0;
  for (; i < t.length / 2 && carry != 0; ++i) {
    uint32_t s = uint32_t{t.word[i]} + carry;
    t.word[i] = static_cast<uint16_t>(s);
    carry = s >> 16;
  }
  if (carry != 0) {
    if (t.length / 2 == BigWords) return false;
    t.word[t.length / 2] = 1;
    t.length += 2;
  }
  n = t;
  return true;
}

// Takes out the powers of two, then replaces the larger odd number by the halved-out difference
// until 1 or 0 appears, and puts the shared power back. For 12 and 18: 3 and 9 remain with k = 1,
// the difference 6 becomes 3, the next is 0, and 3 shifted by 1 is 6.
void GcdBig(const BigNumber& a, const BigNumber& b, BigNumber& g) {
  BigNumber zero = {};
  zero.length = 2;
  // BigNumber is a global type, so a call without literal:: would also find global functions of
  // the same name by argument-dependent lookup.
  if (literal::CompareBig(a, zero) == BigEqual) {
    g = b;
    return;
  }
  if (literal::CompareBig(b, zero) == BigEqual) {
    g = a;
    return;
  }
  BigNumber u = a;
  BigNumber v = b;
  uint16_t ku = literal::HalveWhileEven(u);
  uint16_t kv = literal::HalveWhileEven(v);
  uint16_t k = ku < kv ? ku : kv;
  BigNumber power = zero;
  power.word[0] = 1;
  literal::ShiftLeftBig(power, k);
  if (u.length == 2 && u.word[0] == 1) {
    g = power;
    return;
  }
  for (;;) {
    BigNumber t;
    literal::AbsDiffBig(u, v, t);
    literal::HalveWhileEven(t);
    BigNumber& replaced = literal::CompareBig(u, v) == BigSmaller ? v : u;
    BigNumber& other = &replaced == &u ? v : u;
    replaced = t;
    if (replaced.length == 2 && replaced.word[0] == 1) {
      g = power;
      return;
    }
    if (replaced.length == 2 && replaced.word[0] == 0) {
      g = other;
      literal::ShiftLeftBig(g, k);
      return;
    }
  }
}

namespace {

// The left-to-right steps; `product` forms one product and reduces it modulo `modulus`.
template <typename Product>
void PowModSteps(const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus,
                 BigNumber& result, Product product) {
  BigNumber zero = {};
  zero.length = 2;
  if (literal::CompareBig(exponent, zero) == BigEqual) {
    result = zero;
    result.word[0] = 1;
    return;
  }
  if (literal::CompareBig(base, modulus) == BigEqual) {
    result = zero;
    return;
  }
  // Starting from base accounts for the exponent's top bit, so the scan begins one bit below.
  // Exponent 13 (1101) builds the powers 1, 3, 6, 13. Exponent 1 forms no product and returns base
  // unreduced.
  BigNumber r = base;
  int top = exponent.length / 2 - 1;
  int bit = 15;
  while ((exponent.word[top] >> bit & 1) == 0) --bit;
  for (int w = top; w >= 0; --w) {
    for (int i = (w == top ? bit - 1 : 15); i >= 0; --i) {
      // r is operand and result at once, which works because both callers finish the product
      // before writing r. A false return means the value is 0, and so is every later power.
      if (!product(r, r, r)) {
        result = zero;
        return;
      }
      if ((exponent.word[w] >> i & 1) != 0 && !product(base, r, r)) {
        result = zero;
        return;
      }
    }
  }
  result = r;
}

// r := x * y reduced; false when the reduced value is 0 because it equalled the modulus.
bool ReduceInto(const Wide& p, const BigNumber& modulus, BigNumber& r) {
  Wide m = ToWide(modulus);
  uint16_t c = CompareWide(p, m);
  // Higher multiples of the modulus leave a plain 0 in r with true, and the following products
  // keep it 0.
  if (c == BigEqual) return false;
  if (c == BigLarger) {
    Wide q;
    Wide rem;
    DivModWide(p, m, q, rem);
    FromWide(rem, r);
  } else {
    FromWide(p, r);
  }
  return true;
}

}  // namespace

void PowModBig(const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus,
               BigNumber& result) {
  PowModSteps(base, exponent, modulus, result, [&](const BigNumber& x, const BigNumber& y, BigNumber& r) {
    BigNumber p;
    // An overlong product arrives here as 1 and is reduced like any other value.
    literal::MultiplyBig(x, y, p);
    return ReduceInto(ToWide(p), modulus, r);
  });
}

void PowModExact(const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus,
                 BigNumber& result) {
  PowModSteps(base, exponent, modulus, result, [&](const BigNumber& x, const BigNumber& y, BigNumber& r) {
    return ReduceInto(MultiplyWide(ToWide(x), ToWide(y)), modulus, r);
  });
}

std::string BigToDecimal(const BigNumber& n) {
  if (n.length == 0 || n.length > 2 * BigWords) return "";
  BigNumber t = n;
  std::string reversed;
  for (;;) {
    // A top word below 10 becomes 0 in this division, so the number then loses a word: {0, 1}
    // gives digit 6 and leaves {6553}.
    bool shorter = t.word[t.length / 2 - 1] < 10 && t.length > 2;
    uint32_t rem = 0;
    for (int i = t.length / 2 - 1; i >= 0; --i) {
      uint32_t x = (rem << 16) | t.word[i];
      t.word[i] = static_cast<uint16_t>(x / 10);
      rem = x % 10;
    }
    if (shorter) t.length -= 2;
    reversed.push_back(static_cast<char>('0' + rem));
    if (t.length == 2 && t.word[0] == 0) break;
  }
  return std::string(reversed.rbegin(), reversed.rend());
}

bool DecimalToBig(std::string_view text, BigNumber& n) {
  BigNumber r = {};
  r.length = 2;
  size_t start = 0;
  while (start + 1 < text.size() && text[start] == '0') ++start;
  text = text.substr(start);
  // Empty text reads as 0 and succeeds.
  if (text.empty() || text[0] < '0' || text == "0") {
    n = r;
    return true;
  }
  std::string digits;
  for (char c : text) digits.push_back(static_cast<char>(c - '0'));
  int bitIndex = 0;
  for (;;) {
    int bit;
    if (digits.size() == 1 && digits[0] == 1) {
      digits[0] = 0;
      bit = 1;
    } else {
      // Halves the digit string from the left; the final carry is the next bit, lowest first. A
      // leading 1 turns into 0 and is dropped. "13" gives bit 1 and "6", then 0 and "3", 1 and
      // "1", and last 1: binary 1101.
      bool dropLead = digits[0] == 1 && digits.size() > 1;
      int carry = 0;
      for (char& d : digits) {
        int t = 10 * carry + d;
        d = static_cast<char>(t / 2);
        carry = t % 2;
      }
      bit = carry;
      if (dropLead) digits.erase(0, 1);
    }
    if (bitIndex >= 16 * BigWords) return false;
    r.word[bitIndex / 16] |= static_cast<uint16_t>(bit << (bitIndex % 16));
    ++bitIndex;
    if (digits.size() == 1 && digits[0] == 0) break;
  }
  // The last bit stored is the top 1, so bitIndex is the bit length, rounded up to whole words: 17
  // bits take two words, length 4.
  r.length = static_cast<uint16_t>(2 * ((bitIndex + 15) / 16));
  n = r;
  return true;
}

}  // namespace literal
