#pragma once
// The primes the stages of P-1 and ECM run over: a sieve, and the stage-one multiplier.
//
// Building them for the largest bounds takes seconds (the product grows limb by limb, each
// limb one pass over it), so each build asks `stop` now and then, at most a fraction of a
// millisecond apart; `stop` empty: never stopped. A stopped build gives nothing (std::nullopt,
// null) and keeps nothing, so the next call builds it afresh.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ecm {

using BuildStop = std::function<bool()>;

// Bit i of the result says whether 2 i + 1 is prime, for 2 i + 1 <= limit (the sieve of
// Eratosthenes on odd numbers). Cost: about limit / 16 bytes and limit log log limit steps.
std::optional<std::vector<bool>> OddPrimeSieve(uint64_t limit, const BuildStop& stop = {});

// The product of p^e over the primes p <= b1, each with the largest e such that p^e <= b1, as
// 64-bit limbs (least significant first; the top limb non-zero). About 1.44 b1 bits; b1 >= 2.
std::optional<std::vector<uint64_t>> PrimePowerProduct(uint64_t b1, const BuildStop& stop = {});

// The odd primes up to limit, ascending, from that sieve.
std::optional<std::vector<uint64_t>> OddPrimes(uint64_t limit, const BuildStop& stop = {});

// The product and the primes, built once per bound and kept for the run of the program
// (thread-safe), for the stages that every cofactor and every curve repeat; null when stopped.
std::shared_ptr<const std::vector<uint64_t>> SharedOddPrimes(uint64_t limit, const BuildStop& stop = {});
std::shared_ptr<const std::vector<uint64_t>> SharedPrimePowerProduct(uint64_t b1, const BuildStop& stop = {});

// The bit length of a[0 .. size - 1] (top limb non-zero).
int64_t BitLength(const std::vector<uint64_t>& a);

}  // namespace ecm
