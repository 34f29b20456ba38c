#pragma once
// Factorising a chain term and its divisor sum.
#include <cstdint>

#include "bignum/big_number.h"
#include "factor/factor_control.h"

constexpr uint16_t TrialPrimeCount = 1000;
extern const uint16_t PrimeTable[TrialPrimeCount];  // 2 .. 7919

// Every number below 2^512 has at most 75 distinct prime factors.
constexpr int FactorCapacity = 76;
struct FactorTable {
  BigNumber cell[FactorCapacity + 1];  // cells 1..FactorCapacity
};
struct ExponentTable {
  uint16_t entry[FactorCapacity + 1];  // entry[0]: count of factors; entry[i]: exponent of cell i
};
// A factorisation's tables, for callers that keep one beside the number it belongs to.
struct Factorisation {
  FactorTable factors;
  ExponentTable exponents;
};

// Factor status.
constexpr uint16_t FactorFailed = 0;
constexpr uint16_t FactorComplete = 1;
constexpr uint16_t FactorInterrupted = 2;

// Divides n (>= 1) by the table primes, appending each found prime with its exponent to the
// tables (count set by the caller); true when the factorisation is complete, otherwise n is
// the cofactor left (above 7919^2, no table prime in it). Cost: up to 1000 short divisions.
bool TrialDivide(BigNumber& n, FactorTable& factors, ExponentTable& exponents);
// Primality test: exact below 2^64; from 2^64 up the strong test with `seedCount` table primes
// as bases (1 to 100) and the strong Lucas test (Baillie-PSW). Cost: one modular power per
// base, and from 2^64 up about 3.5 modular products per bit more.
bool IsProbablePrime(const BigNumber& n);
// n := the smallest probable prime above n (n unchanged when none lies below 2^512).
void NextPrime(BigNumber& n);
// Fills the tables with the factorisation of n (>= 1, unchanged); returns the factor status:
// FactorInterrupted (control.poll reported Esc) and FactorFailed (the search gave up) leave
// the tables with the factors found so far. Uses no state but its arguments and the
// parameters, so factorisations may run side by side on several threads.
uint16_t Factorise(const BigNumber& n, FactorTable& factors, ExponentTable& exponents,
                   const FactorControl& control = {});
// sigma := sigma(n), next := sigma(n) - n, from a complete factorisation of n (exact; sigma is
// cut to 2^512 - 1 when only it does not fit). False when next would be 2^512 or more (sigma
// and next are then unspecified). Cost: one multiplication per prime and unit of exponent.
bool DivisorSum(const BigNumber& n, BigNumber& sigma, BigNumber& next, const FactorTable& factors,
                const ExponentTable& exponents);
