#pragma once
// Aliquot chains of small numbers by plain trial division on 64-bit integers: the independent
// truth that chain files, elf listings and pictures are checked against. Nothing here uses
// the program's arithmetic.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace small_aliquot {

// The prime factors of n >= 2 in ascending order with their exponents.
inline std::vector<std::pair<uint64_t, int>> Factors(uint64_t n) {
  std::vector<std::pair<uint64_t, int>> factors;
  for (uint64_t p = 2; p * p <= n; p += (p == 2 ? 1 : 2)) {
    int e = 0;
    while (n % p == 0) {
      n /= p;
      ++e;
    }
    if (e > 0) factors.emplace_back(p, e);
  }
  if (n > 1) factors.emplace_back(n, 1);
  return factors;
}

inline bool IsPrime(uint64_t n) { return n >= 2 && Factors(n).size() == 1 && Factors(n)[0].second == 1; }

// sigma(n) - n for n >= 2, from the sum of the divisors up to sqrt(n) and their partners.
inline uint64_t Next(uint64_t n) {
  uint64_t sum = 1;
  for (uint64_t d = 2; d * d <= n; ++d) {
    if (n % d != 0) continue;
    sum += d;
    if (d != n / d) sum += n / d;
  }
  return sum;
}

// "2^2 * 3 * 23": the factors of n in ascending order.
inline std::string FactorText(uint64_t n) {
  std::string text;
  for (const auto& [p, e] : Factors(n)) {
    if (!text.empty()) text += " * ";
    text += std::to_string(p);
    if (e > 1) text.append("^").append(std::to_string(e));
  }
  return text;
}

// The chain from `start`: at most `count` terms, ending early at a prime or a perfect number.
inline std::vector<uint64_t> Chain(uint64_t start, size_t count) {
  std::vector<uint64_t> terms{start};
  while (terms.size() < count) {
    const uint64_t next = Next(terms.back());
    if (next == 1 || next == terms.back()) break;
    terms.push_back(next);
  }
  return terms;
}

// The value of a factor text "p^e * q" multiplied back (0 when the text cannot be read or a
// "factor" is not prime).
inline uint64_t MultiplyBack(std::string_view text) {
  uint64_t product = 1;
  while (!text.empty()) {
    const size_t star = text.find(" * ");
    std::string_view piece = text.substr(0, star);
    const size_t caret = piece.find('^');
    const uint64_t p = std::stoull(std::string(piece.substr(0, caret)));
    const int e = caret == std::string_view::npos ? 1 : std::stoi(std::string(piece.substr(caret + 1)));
    if (!IsPrime(p)) return 0;
    for (int i = 0; i < e; ++i) product *= p;
    text = star == std::string_view::npos ? std::string_view() : text.substr(star + 3);
  }
  return product;
}

}  // namespace small_aliquot
