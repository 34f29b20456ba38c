/*
 * Packs relations into one byte stream and counts the independent ones among them. Append and Get
 * must handle the fields in the same order, since nothing in the stream marks them, and Large
 * relies on the two primes coming first. The cycle counter stores no relations, only a union-find
 * forest and two tallies.
 */
#include "factor/siqs/relations.h"

namespace siqs {
namespace {

void Put(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    // Low seven bits first, the top bit set while more follow: 300 becomes AC 02.
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

uint64_t Take(const uint8_t*& in) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = *in++;
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return v;
  }
}

}  // namespace

// Layout: large[0], large[1], aIndex, polynomial, x (zigzag), the column count, then the columns
// (ascending, with repeats) as gaps from the one before.
void PackedRelations::Append(const Relation& r) {
  start_.push_back(bytes_.size());
  Put(bytes_, r.large[0]);
  Put(bytes_, r.large[1]);
  Put(bytes_, r.aIndex);
  Put(bytes_, r.polynomial);
  const int64_t x = r.x;
  // Zigzag keeps small negatives short: -3 becomes 5, one byte instead of ten.
  Put(bytes_, static_cast<uint64_t>((x << 1) ^ (x >> 63)));
  Put(bytes_, r.columns.size());
  uint32_t previous = 0;
  for (const uint32_t c : r.columns) {
    Put(bytes_, c - previous);
    previous = c;
  }
}

void PackedRelations::Large(size_t i, uint64_t large[2]) const {
  const uint8_t* in = bytes_.data() + start_[i];
  large[0] = Take(in);
  large[1] = Take(in);
}

Relation PackedRelations::Get(size_t i) const {
  const uint8_t* in = bytes_.data() + start_[i];
  Relation r;
  r.large[0] = Take(in);
  r.large[1] = Take(in);
  r.aIndex = static_cast<uint32_t>(Take(in));
  r.polynomial = static_cast<uint32_t>(Take(in));
  const uint64_t z = Take(in);
  r.x = static_cast<int32_t>(static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1));
  r.columns.resize(Take(in));
  uint32_t previous = 0;
  for (uint32_t& c : r.columns) {
    previous += static_cast<uint32_t>(Take(in));
    c = previous;
  }
  return r;
}

uint32_t CycleCounter::Vertex(uint64_t prime) {
  auto [it, added] = vertex_.emplace(prime, static_cast<uint32_t>(parent_.size()));
  // A new vertex is its own root, numbered by its index in parent_.
  if (added) parent_.push_back(it->second);
  return it->second;
}

uint32_t CycleCounter::Find(uint32_t v) {
  while (parent_[v] != v) {
    parent_[v] = parent_[parent_[v]];  // path halving
    v = parent_[v];
  }
  return v;
}

bool CycleCounter::Add(const Relation& r) {
  // The primes ascend, so 1 here means none; a single prime has large[0] == 1 and joins vertex 0.
  if (r.large[1] == 1) {
    ++fulls_;
    return true;
  }
  const uint32_t u = Find(Vertex(r.large[0]));
  const uint32_t v = Find(Vertex(r.large[1]));
  // Also true for two equal primes, or a partial added twice.
  if (u == v) {
    ++cycles_;
    return true;
  }
  parent_[u] = v;
  return false;
}

}  // namespace siqs
