#pragma once
// The primes the stages of P-1 and ECM run over: a sieve, and the stage-one multiplier.
#include <cstdint>
#include <memory>
#include <vector>

namespace ecm {

// Bit i of the result says whether 2 i + 1 is prime, for 2 i + 1 <= limit (the sieve of
// Eratosthenes on odd numbers). Cost: about limit / 16 bytes and limit log log limit steps.
std::vector<bool> OddPrimeSieve(uint64_t limit);

// The product of p^e over the primes p <= b1, each with the largest e such that p^e <= b1, as
// 64-bit limbs (least significant first; the top limb non-zero). About 1.44 b1 bits; b1 >= 2.
std::vector<uint64_t> PrimePowerProduct(uint64_t b1);

// The odd primes up to limit, ascending, from that sieve.
std::vector<uint64_t> OddPrimes(uint64_t limit);

// The product and the primes, built once per bound and kept for the run of the program
// (thread-safe), for the stages that every cofactor and every curve repeat.
std::shared_ptr<const std::vector<uint64_t>> SharedOddPrimes(uint64_t limit);
std::shared_ptr<const std::vector<uint64_t>> SharedPrimePowerProduct(uint64_t b1);

// The bit length of a[0 .. size - 1] (top limb non-zero).
int64_t BitLength(const std::vector<uint64_t>& a);

}  // namespace ecm
