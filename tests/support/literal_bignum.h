#pragma once
// A plain, literal implementation of the BigNumber algorithms on 16-bit words (schoolbook
// products, Knuth's long division with its trial quotient and add-back step, the binary gcd,
// left-to-right exponentiation, digit-string halving). Slow and simple on purpose: the
// reference that the fast limb kernels are checked against. Nothing here is product code.
#include <cstdint>
#include <string>
#include <string_view>

#include "bignum/big_number.h"

namespace literal {

// A cell with room for double-width products (64 words) and the division's extra word.
constexpr int WideWords = 66;
struct Wide {
  uint16_t length;  // bytes in use, even, >= 2
  uint16_t word[WideWords];
};

Wide ToWide(const BigNumber& n);
// False when the value needs more than 32 words.
bool FromWide(const Wide& w, BigNumber& n);

uint16_t CompareWide(const Wide& a, const Wide& b);
Wide AddWide(const Wide& a, const Wide& b);
Wide AbsDiffWide(const Wide& a, const Wide& b);
Wide MultiplyWide(const Wide& a, const Wide& b);  // no word rule
void DivModWide(const Wide& a, const Wide& b, Wide& quotient, Wide& remainder);

// How often the division took its special paths since the last reset (to show that a test
// case really exercises them).
struct DivisionTrace {
  long trialMax = 0;  // u0 equal to the divisor's top word: trial quotient 65535
  long addBack = 0;   // the subtraction borrowed out of the window: one add-back
};
extern DivisionTrace divisionTrace;

// The BigNumber operations, word by word. Sums, shifts and increments that would need a
// 33rd word return false and leave the result unchanged.
uint16_t CompareBig(const BigNumber& a, const BigNumber& b);
bool AddBig(const BigNumber& a, const BigNumber& b, BigNumber& sum);
void AbsDiffBig(const BigNumber& a, const BigNumber& b, BigNumber& diff);
void MultiplyBig(const BigNumber& a, const BigNumber& b, BigNumber& product);  // 32-word rule
void DivModBig(const BigNumber& a, const BigNumber& b, BigNumber& quotient, BigNumber& remainder);
void GcdBig(const BigNumber& a, const BigNumber& b, BigNumber& g);
// Left-to-right exponentiation with MultiplyBig and its 32-word rule: exact only while the
// squares fit 32 words (every modulus below 2^256).
void PowModBig(const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus, BigNumber& result);
// The same steps with double-width products: exact for every modulus below 2^512.
void PowModExact(const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus,
                 BigNumber& result);
uint16_t HalveWhileEven(BigNumber& n);
bool ShiftLeftBig(BigNumber& n, uint16_t k);
void DecrementBig(const BigNumber& source, BigNumber& target);
bool AddSmallBig(BigNumber& n, uint16_t k);

// Repeated division by 10.
std::string BigToDecimal(const BigNumber& n);
// Repeated halving of the digit string; leading zeros skipped; false when the value needs
// more than 512 bits. Only digits are expected.
bool DecimalToBig(std::string_view text, BigNumber& n);

}  // namespace literal
