#pragma once
// Arithmetic modulo an odd n (3 <= n < 2^512) in Montgomery form, for the probable-prime test
// and the factor search. Build the context once per modulus; the loops then only multiply.
#include <cstdint>

#include "bignum/big_number.h"

constexpr int MaxLimbs = 8;

// A residue in Montgomery form (value * R mod n, R = 2^(64 * limbs)); limbs above `limbs` are 0.
struct ModResidue {
  uint64_t limb[MaxLimbs];
};

struct ModContext {
  int limbs;  // 1..8, limbs of the modulus
  uint64_t modulus[MaxLimbs];
  uint64_t inverse;     // -modulus^-1 mod 2^64
  ModResidue one;       // R mod n
  ModResidue rSquared;  // R^2 mod n
};

// Precondition: n odd and at least 3 (an even n gives meaningless residues; 0 is taken as 1, so
// nothing traps). Cost: two long divisions.
void ModSetup(ModContext& context, const BigNumber& oddModulus);
// value < n (larger values are reduced first).
void ModToForm(const ModContext& context, const BigNumber& value, ModResidue& out);
void ModFromForm(const ModContext& context, const ModResidue& value, BigNumber& out);
// out := a * b * R^-1 mod n; out may be a or b. Cost: 2 limbs^2 products (45 ns at 256 bits).
void ModMultiply(const ModContext& context, const ModResidue& a, const ModResidue& b, ModResidue& out);
// out := a * a * R^-1 mod n; out may be a. Cost: limbs (limbs + 1) / 2 + limbs^2 products.
void ModSquare(const ModContext& context, const ModResidue& a, ModResidue& out);
// out := a + b, a - b mod n; outputs may be inputs. Residue values are unique, so equality of
// residues is equality mod n.
void ModAdd(const ModContext& context, const ModResidue& a, const ModResidue& b, ModResidue& out);
void ModSubtract(const ModContext& context, const ModResidue& a, const ModResidue& b, ModResidue& out);
bool ModEqual(const ModContext& context, const ModResidue& a, const ModResidue& b);
// out := base^exponent (in form); out may be base. Cost: one square per exponent bit and one
// product per 4 bits.
void ModPow(const ModContext& context, const ModResidue& base, const BigNumber& exponent, ModResidue& out);
