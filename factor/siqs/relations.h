#pragma once
// Relations (ax + b)^2 - kN = +-2^e ... (large primes) and the count of independent ones among
// them: full relations plus the cycles that partial relations close over their large primes.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace siqs {

struct Relation {
  uint32_t aIndex = 0;            // entry of the a sequence
  uint32_t polynomial = 0;        // polynomial of that a (the Gray-code index)
  int32_t x = 0;                  // the value is (a x + b)^2 - kN
  uint64_t large[2] = {1, 1};     // large primes outside the base, ascending; 1 for none
  std::vector<uint32_t> columns;  // factor-base columns with multiplicity, a's primes included
};

// Relations kept compactly: most are partials that never meet a partner, so each is a few
// bytes in one stream (the fields and the columns' gaps as base-128 varints), without a heap
// block of its own.
class PackedRelations {
 public:
  void Append(const Relation& r);
  size_t Size() const { return start_.size(); }
  Relation Get(size_t i) const;
  // Relation i's large primes (1 for none), without decoding the rest.
  void Large(size_t i, uint64_t large[2]) const;
  size_t Bytes() const { return bytes_.capacity() + start_.capacity() * sizeof(uint64_t); }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint64_t> start_;  // where each relation begins in bytes_
};

// Union-find over the large primes: a relation with large primes p, q is the edge (p, q), one
// with a single p the edge (1, p); each edge that joins two vertices already connected closes
// a cycle, and a cycle's relations multiply to a full one.
class CycleCounter {
 public:
  // Adds one relation; returns true when it is a full relation or closes a cycle.
  bool Add(const Relation& r);
  uint64_t Fulls() const { return fulls_; }
  uint64_t Cycles() const { return cycles_; }
  uint64_t Independent() const { return fulls_ + cycles_; }

 private:
  uint32_t Vertex(uint64_t prime);
  uint32_t Find(uint32_t v);

  std::unordered_map<uint64_t, uint32_t> vertex_{{1, 0}};
  std::vector<uint32_t> parent_{0};
  uint64_t fulls_ = 0, cycles_ = 0;
};

}  // namespace siqs
