#pragma once
// The sieve's parameters by the size of the number to split.

namespace siqs {

// Bytes of one sieve block: the L1 data cache of one core.
constexpr int BlockBytes = 32768;
constexpr int BlockShift = 15;

struct SiqsParameters {
  int factorBaseSize;       // primes in the factor base, the sign and 2 included
  int blocks;               // sieve interval [-M, M) in blocks of BlockBytes (2M = blocks * BlockBytes)
  double largePrimeFactor;  // a single large prime below this times the largest factor-base prime
  bool doubleLarge;         // also keep cofactors made of two large primes
  double thresholdSlack;    // candidates need log2|Q(x)/a| - slack * log2(pmax) bits sieved
  int extraRelations;       // relations beyond the factor base size before the linear algebra
  // Matrices of at least this many rows go to block Lanczos, whose memory is that of the sparse
  // rows; smaller ones are eliminated densely, which is as quick there.
  int lanczosRows = 1500;
};

// Parameters for a number of `digits` decimal digits, interpolated between the table's rows.
SiqsParameters SiqsParametersFor(int digits);

}  // namespace siqs
