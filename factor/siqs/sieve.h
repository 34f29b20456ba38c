#pragma once
// The sieve over [-M, M) for one polynomial at a time: block by block in the L1 cache, small
// primes skipped (their share taken off the threshold), medium primes per block, primes above
// a block through buckets filled once per polynomial; candidates are trial-divided by root
// comparison and kept as full, partial or double-partial relations.
#include <cstdint>
#include <vector>

#include "factor/siqs/factor_base.h"
#include "factor/siqs/parameters.h"
#include "factor/siqs/polynomial.h"
#include "factor/siqs/relations.h"
#include "factor/siqs/wide_integer.h"

namespace siqs {

// What every worker shares, read-only once built.
struct SieveContext {
  Wide n, kN;
  uint32_t multiplier = 1;
  FactorBase base;
  std::vector<uint8_t> logp;         // scaled log2 of each prime
  std::vector<uint64_t> reciprocal;  // floor(2^64 / p) for each odd prime
  // The same primes as doubles, their inverses and M mod p, for the new a's roots in floating
  // point lanes: exact for the primes below realEnd (p < 2^26, so products stay below 2^52).
  std::vector<double> primeReal, primeInverse, halfIntervalMod;
  uint32_t realEnd = 2;
  int blocks = 1;                        // blocks of the interval [0, 2M)
  uint32_t halfInterval = 0;             // M
  uint32_t smallEnd = 2;                 // primes below this index are not sieved
  uint32_t largeStart = 2;               // primes from this index on go through the buckets
  uint32_t wideStart = 2;                // and from this one on they exceed the interval
  uint32_t tierStart[4] = {2, 2, 2, 2};  // first primes of at least L / 8, L / 4, L / 2, L
  uint8_t initialByte = 0;               // 128 - threshold: a byte reaching 128 marks a candidate
  // The bucket primes in runs of one logarithm: run r is [logRunStart[r], logRunStart[r + 1]).
  std::vector<uint32_t> logRunStart;
  uint64_t largeBound = 0;   // single large primes below this
  uint64_t doubleBound = 0;  // double-large cofactors below this (0: none)
  int vectors = 0;           // the vector code the loops may use: 0 none, 1 AVX2, 2 AVX-512
  ACoefficientSequence* sequence = nullptr;
};

// Fills everything but the factor base (already built) and the sequence; `vectors` caps the
// vector code at that level (-1: whatever the processor offers).
void SetupSieve(SieveContext& context, const SiqsParameters& parameters, int vectors = -1);

// Log2 of the ideal a: sqrt(2kN) / M.
double TargetLog2OfA(const SieveContext& context);

class SieveWorker {
 public:
  explicit SieveWorker(const SieveContext& context);
  SieveWorker(const SieveWorker&) = delete;  // sieve_ points into its own storage
  SieveWorker& operator=(const SieveWorker&) = delete;
  // Sets up the polynomials of a's entry `aIndex`; false when the sequence has run out.
  bool StartA(uint32_t aIndex);
  // Sieves the next polynomial of the current a, appending its relations; false once every
  // polynomial of this a is done.
  bool NextPolynomial(std::vector<Relation>& out);

 private:
  // To the next b of the current a: b, and the roots of the primes the bucket fill does not
  // step itself; `step` (+1 or -1) and `delta` say how the others move.
  void SwitchPolynomial(int& step, const uint32_t*& delta);
  void FillBucketsPortable();
  void FillBucketsAvx512(int step, const uint32_t* delta);  // steps the bucket primes' roots too
  void SieveBlock(int block);
  template <int U>
  void SieveTier(uint8_t* sieve, uint32_t begin, uint32_t end);
  void ScanBlock(int block, std::vector<Relation>& out);
  void TryCandidate(int block, uint32_t offset, std::vector<Relation>& out);

  const SieveContext& c_;
  uint32_t aIndex_ = 0;
  PolynomialA pa_;
  uint32_t polynomial_ = 0, count_ = 0;
  SignedWide b_;
  std::vector<Wide> twiceB_;  // 2 B_l
  std::vector<uint32_t> ainv_;
  std::vector<std::vector<uint32_t>> delta_;  // 2 B_l / a mod p, l < s - 1
  std::vector<uint32_t> root1_, root2_;       // positions in [0, p) of the current polynomial
  std::vector<uint32_t> next1_, next2_;       // medium primes: next hit relative to the block
  std::vector<uint8_t> log_;                  // logp with a's primes set to 0
  std::vector<uint32_t> bucket_;              // per block bucketCapacity_ entries: (index << 15) | offset
  std::vector<uint32_t> bucketFill_;          // entries in use per block
  std::vector<uint32_t> runFill_;  // with AVX-512: per block, the entries in use after each log run
  size_t bucketCapacity_ = 0;
  std::vector<uint8_t> hits_;               // bucket primes below the interval: ceil(2M / p)
  std::vector<uint32_t> wideEntry_;         // the hits of the primes above the interval, gathered
  std::vector<uint8_t> wideBlock_;          // and the block of each
  std::vector<uint32_t> candidateOffsets_;  // the candidates of the block being scanned
  std::vector<uint32_t> candidateEntries_;  // and the block's bucket entries at them
  std::vector<uint32_t> columns_;           // the columns of the candidate being divided
  std::vector<double> lanes_;               // StartA's products of a's primes for one run of primes
  std::vector<uint8_t> sieveStorage_;       // the block and the 64 bytes past it that take misses,
  uint8_t* sieve_ = nullptr;                // starting at a page boundary
};

}  // namespace siqs
