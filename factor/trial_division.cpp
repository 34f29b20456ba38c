// Trial division by the first TrialPrimeCount primes. A prime p divides a 64-bit n exactly
// when n * p^-1 mod 2^64 is at most (2^64 - 1) / p; the product is then the quotient. Wider
// numbers are reduced modulo p from their 32-bit pieces and a table of 2^(32 j) mod p.
#include "factor/trial_division.h"

#include <algorithm>
#include <cstring>

#include "bignum/limbs.h"
#include "bignum/montgomery.h"
#include "factor/prime_table.h"

namespace {

constexpr int CellPieces = 16;                       // 32-bit pieces of 512 bits
constexpr int WidePieces = 2 * limbs::MaxCellLimbs;  // and of the widest cell

struct TrialTables {
  uint64_t inverse[TrialPrimeCount];            // p^-1 mod 2^64
  uint64_t limit[TrialPrimeCount];              // (2^64 - 1) / p
  uint32_t square[TrialPrimeCount];             // p * p
  uint16_t piece[TrialPrimeCount][CellPieces];  // 2^(32 j) mod p
};

TrialTables BuildTrialTables() {
  TrialTables t{};
  for (int i = 0; i < TrialPrimeCount; ++i) {
    const uint64_t p = PrimeTable[i];
    t.inverse[i] = montgomery::InverseMod2To64(p);  // meaningless for p = 2, never used
    t.limit[i] = UINT64_MAX / p;
    t.square[i] = static_cast<uint32_t>(p * p);
    uint64_t power = 1;
    for (int j = 0; j < CellPieces; ++j) {
      t.piece[i][j] = static_cast<uint16_t>(power);
      power = (power << 32) % p;
    }
  }
  return t;
}

const TrialTables& Tables() {
  static const TrialTables tables = BuildTrialTables();
  return tables;
}

// 2^(32 j) mod p for the pieces of a cell past 2^512, built when the first such cell comes
// (256 KB the runs below 2^512 never hold).
struct WideTrialTables {
  uint16_t piece[TrialPrimeCount][WidePieces];
};

const WideTrialTables& WideTables() {
  static const WideTrialTables* const tables = [] {
    auto* t = new WideTrialTables;
    for (int i = 0; i < TrialPrimeCount; ++i) {
      const uint64_t p = PrimeTable[i];
      uint64_t power = 1;
      for (int j = 0; j < WidePieces; ++j) {
        t->piece[i][j] = static_cast<uint16_t>(power);
        power = (power << 32) % p;
      }
    }
    return t;
  }();
  return *tables;
}

// The powers 2^(32 j) mod p of table entry i for a cell of `count` pieces.
const uint16_t* PiecePowers(const TrialTables& t, int count, int i) {
  return count <= CellPieces ? t.piece[i] : WideTables().piece[i];
}

// n mod p for table entry i, from the 32-bit pieces of a cell.
uint64_t CellModPrime(const TrialTables& t, const uint32_t* piece, int count, int i) {
  const uint16_t* const power = PiecePowers(t, count, i);
  uint64_t sum = 0;  // below 128 * 2^32 * 2^13
  for (int j = 0; j < count; ++j) sum += static_cast<uint64_t>(piece[j]) * power[j];
  return sum % PrimeTable[i];
}

// limb[0..count) := limb / p, exact; count shrinks to the limbs still in use.
void DivideLimbs(uint64_t* limb, int& count, uint64_t p) {
  unsigned __int128 rest = 0;
  for (int j = count - 1; j >= 0; --j) {
    const unsigned __int128 cur = (rest << 64) | limb[j];
    limb[j] = static_cast<uint64_t>(cur / p);
    rest = cur % p;
  }
  while (count > 1 && limb[count - 1] == 0) --count;
}

}  // namespace

bool AppendFactor(const BigNumber& prime, uint16_t exponent, FactorTable& factors, ExponentTable& exponents) {
  const int k = exponents.entry[0];
  if (k >= FactorCapacity) return false;
  factors.cell[k + 1] = prime;
  exponents.entry[k + 1] = exponent;
  exponents.entry[0] = static_cast<uint16_t>(k + 1);
  return true;
}

bool TrialDivide64(uint64_t& n, int first, FactorTable& factors, ExponentTable& exponents) {
  const TrialTables& t = Tables();
  if (first == 0) {  // 2 has no inverse modulo 2^64: count the trailing zero bits
    if (n != 0 && n % 2 == 0) {
      const int e = __builtin_ctzll(n);
      n >>= e;
      AppendFactor(U64ToCell(2), static_cast<uint16_t>(e), factors, exponents);
    }
    if (n < 4) {
      if (exponents.entry[0] == 0 || n != 1) AppendFactor(U64ToCell(n), 1, factors, exponents);
      return true;
    }
    first = 1;
  }
  for (int i = first; i < TrialPrimeCount; ++i) {
    if (n * t.inverse[i] <= t.limit[i]) {
      uint16_t e = 0;
      do {
        n *= t.inverse[i];
        ++e;
      } while (n * t.inverse[i] <= t.limit[i] && n != 0);
      AppendFactor(U64ToCell(PrimeTable[i]), e, factors, exponents);
    }
    if (n < t.square[i]) {  // p * p > n: what is left is 1 or a prime
      if (exponents.entry[0] == 0 || n != 1) AppendFactor(U64ToCell(n), 1, factors, exponents);
      return true;
    }
  }
  return false;
}

bool TrialDivide(BigNumber& n, FactorTable& factors, ExponentTable& exponents) {
  if (FitsU64(n)) {
    uint64_t v = CellToU64(n);
    const bool complete = TrialDivide64(v, 0, factors, exponents);
    n = U64ToCell(v);
    return complete;
  }
  const TrialTables& t = Tables();
  uint64_t limb[limbs::MaxCellLimbs];
  const int width = std::max(limbs::CellLimbs, limbs::LimbCount(n));
  int count = limbs::LoadAll(n, limb, width);
  uint32_t piece[WidePieces];
  std::memcpy(piece, limb, sizeof(uint64_t) * static_cast<size_t>(width));
  int pieces = 2 * count;
  for (int i = 0; i < TrialPrimeCount; ++i) {
    if (CellModPrime(t, piece, pieces, i) != 0) continue;
    uint16_t e = 0;
    uint64_t rest = 0;
    do {  // a wide n is never 0, so this ends
      DivideLimbs(limb, count, PrimeTable[i]);
      ++e;
      std::memcpy(piece, limb, sizeof(uint64_t) * static_cast<size_t>(width));
      pieces = 2 * count;
      rest = count == 1 ? limb[0] % PrimeTable[i] : CellModPrime(t, piece, pieces, i);
    } while (rest == 0);
    AppendFactor(U64ToCell(PrimeTable[i]), e, factors, exponents);
    if (count == 1) {  // the 64-bit path takes over with the stop test of this prime
      uint64_t v = limb[0];
      bool complete = false;
      if (v < t.square[i]) {
        if (v != 1) AppendFactor(U64ToCell(v), 1, factors, exponents);
        complete = true;
      } else {
        complete = TrialDivide64(v, i + 1, factors, exponents);
      }
      n = U64ToCell(v);
      return complete;
    }
  }
  limbs::Store(limb, count, n);
  return false;
}
