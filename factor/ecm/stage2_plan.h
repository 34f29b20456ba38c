#pragma once
// The giant and baby steps of the standard stage two, shared by every curve of one (B1, B2): each
// prime p in (B1, B2] is i D + j or i D - j for one giant step i and one baby step j (odd,
// prime to D, below D / 2), and one product per pair (i, j) serves both signs.
#include <cstdint>
#include <memory>
#include <vector>

#include "factor/ecm/primes.h"

namespace ecm {

struct Stage2Plan {
  uint32_t d = 0;                // 2310, or 210 for small bounds
  std::vector<uint32_t> babies;  // the baby steps j, ascending
  uint64_t firstGiant = 0;       // the giant step i of pairs' first group, at least 1
  std::vector<uint32_t> start;   // giant step firstGiant + g: pairs[start[g] .. start[g + 1])
  std::vector<uint16_t> pairs;   // indices into babies
  uint64_t Giants() const { return start.empty() ? 0 : start.size() - 1; }
};

// The plan for b1 < b2 (b2 at most 2^40). Built once per pair of bounds and kept for the run
// of the program (thread-safe). Cost: a sieve to b2 the first time (a quarter of a second at
// 1.5e8), which asks `stop` as the builds of primes.h do; null when stopped, nothing kept.
std::shared_ptr<const Stage2Plan> Stage2PlanFor(uint64_t b1, uint64_t b2, const BuildStop& stop = {});

}  // namespace ecm
