#pragma once
// The giant and baby steps of the standard stage two, shared by every curve of one (B1, B2).
// Baby steps are the j in [1, D) prime to D, giant steps the multiples i D; one product
// x([i D] Q) - x([j] Q) serves both i D + j and i D - j. A number c prime to D has two such
// pairs, (c div D, c mod D) and (c div D + 1, D - c mod D), so the pairs are chosen to cover
// two primes each wherever they can (Montgomery's prime pairing): about three products for
// every four primes, where the pairs with j below D / 2 alone need five for six.
#include <cstdint>
#include <memory>
#include <vector>

#include "factor/ecm/primes.h"

namespace ecm {

// Giant steps are taken in blocks of 64, brought to Z = 1 together; within a block the products
// go baby step by baby step, so each baby point is read once per block.
constexpr int GiantBlock = 64;

struct Stage2Plan {
  uint32_t d = 0;                // a multiple of 210, chosen from the bounds
  std::vector<uint32_t> babies;  // the baby steps j, ascending
  uint64_t firstGiant = 0;       // the first giant step i, at least 1
  uint64_t giants = 0;           // giant steps firstGiant .. firstGiant + giants - 1
  // Bit b of masks[block * babies.size() + k]: the pair (firstGiant + 64 block + b, babies[k]).
  std::vector<uint64_t> masks;
  uint64_t pairs = 0;  // the bits set
  uint64_t Giants() const { return giants; }
  uint64_t Blocks() const { return (giants + GiantBlock - 1) / GiantBlock; }
  const uint64_t* BlockMasks(uint64_t block) const { return masks.data() + block * babies.size(); }
};

// The D for b1 < b2: the least table cost, baby steps (D / 3 additions, phi(D) points brought
// to Z = 1) against giant steps (an addition and a share of an inversion every D); D's primes
// are 2, 3, 5, 7 and those up to b1.
uint32_t Stage2Width(uint64_t b1, uint64_t b2);

// The plan for b1 < b2 (b2 at most 2^40): every prime in (b1, b2] divides i D + j or i D - j
// for one of its pairs (but 3, 5 and 7 when b1 is below them: they divide every D). Built once per pair of
// bounds and kept for the run of the program (thread-safe). Cost: a sieve to b2 + 2 D the first time (a
// quarter of a second at 1.5e8), which asks `stop` as the builds of primes.h do, and two bytes a pair
// (about 1.5 b2 / ln b2 bytes in all); null when stopped, nothing kept.
std::shared_ptr<const Stage2Plan> Stage2PlanFor(uint64_t b1, uint64_t b2, const BuildStop& stop = {});

}  // namespace ecm
