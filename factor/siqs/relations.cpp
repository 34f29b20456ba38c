#include "factor/siqs/relations.h"

namespace siqs {

uint32_t CycleCounter::Vertex(uint64_t prime) {
  auto [it, added] = vertex_.emplace(prime, static_cast<uint32_t>(parent_.size()));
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
  if (r.large[1] == 1) {
    ++fulls_;
    return true;
  }
  const uint32_t u = Find(Vertex(r.large[0]));
  const uint32_t v = Find(Vertex(r.large[1]));
  if (u == v) {
    ++cycles_;
    return true;
  }
  parent_[u] = v;
  return false;
}

}  // namespace siqs
