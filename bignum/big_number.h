#pragma once
// BigNumber: a natural number below the program's limit 2^B (B = 512 unless set once at the
// start, up to 4096) in a cell; the cell is the interface, the kernels inside work on 64-bit
// limbs. Results may be written into an input cell.
#include <cstdint>

constexpr int BigWords = 32;            // the words a cell holds in place: a value below 2^512
constexpr int MaxBigNumberBits = 4096;  // the largest limit

// The limbs from the ninth on of a value of 2^512 or more, owned by its cell and copied with it;
// empty, with nothing allocated, for every value below 2^512.
class HighLimbs {
 public:
  HighLimbs() = default;
  HighLimbs(const HighLimbs& other) : block_(other.block_ != nullptr ? Copy(other.block_) : nullptr) {}
  HighLimbs(HighLimbs&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  HighLimbs& operator=(const HighLimbs& other) {
    if ((block_ != nullptr || other.block_ != nullptr) && this != &other) Assign(other.block_);
    return *this;
  }
  HighLimbs& operator=(HighLimbs&& other) noexcept {
    uint64_t* const mine = block_;
    block_ = other.block_;
    other.block_ = mine;
    return *this;
  }
  ~HighLimbs() {
    if (block_ != nullptr) Release(block_);
  }

  bool Empty() const { return block_ == nullptr; }
  int Count() const { return block_ == nullptr ? 0 : static_cast<int>(block_[0]); }
  const uint64_t* Limbs() const { return block_ + 1; }
  // Holds limbs[0..count-1] (count 0: empty).
  void Set(const uint64_t* limbs, int count);

 private:
  static uint64_t* Copy(const uint64_t* block);
  static void Release(uint64_t* block);
  void Assign(const uint64_t* block);

  uint64_t* block_ = nullptr;  // block_[0]: the count; then the limbs
};

struct BigNumber {
  uint16_t length;          // bytes of magnitude in use: even, 2..B/8; zero is length 2, word 0
  uint16_t word[BigWords];  // base 65536, least significant first: the value's low 512 bits
  HighLimbs high;           // the limbs above the 512 bits in place, for a value of 2^512 or more
};

// The limit B of every cell: 512 to MaxBigNumberBits in steps of 64, set once before any
// thread starts (--bits). Values and results of the operations below stay below 2^B.
void SetBigNumberBits(int bits);
int BigNumberBits();

// Comparison codes of CompareBig.
constexpr uint16_t BigEqual = 0;
constexpr uint16_t BigSmaller = 1;
constexpr uint16_t BigLarger = 2;

BigNumber SmallBig(uint64_t value);  // a cell holding `value`

// Every operation below costs a copy of its cells into limbs plus the stated work; words above
// an input's length are never read. "2^B" is the limit of BigNumberBits().

uint16_t CompareBig(const BigNumber& a, const BigNumber& b);
// sum := a + b. False (sum unchanged) when the sum is 2^B or more.
bool AddBig(const BigNumber& a, const BigNumber& b, BigNumber& sum);
// diff := |a - b|.
void AbsDiffBig(const BigNumber& a, const BigNumber& b, BigNumber& diff);
// product := a * b, or 1 when the operands together have more than B / 16 words.
// Cost: (limbs of a) * (limbs of b) 64-bit products.
void MultiplyBig(const BigNumber& a, const BigNumber& b, BigNumber& product);
// a = quotient * b + remainder; b = 0 gives 0, 0 (and 1, 0 for a = 0).
// quotient and remainder may be the same cells as a and b. Cost: about (la - lb + 1) * lb products.
void DivModBig(const BigNumber& a, const BigNumber& b, BigNumber& quotient, BigNumber& remainder);
// g := gcd(a, b) with gcd(0, b) = b (binary gcd). Cost: about 1.4 steps per bit, each over the
// limbs still in use.
void GcdBig(const BigNumber& a, const BigNumber& b, BigNumber& g);
// result := base^exponent mod modulus, exact for every modulus below 2^B. Exponent 0 gives 1;
// base = modulus gives 0; exponent 1 gives the base itself; modulus 0 or 1 gives 0 otherwise.
// Cost: one square per exponent bit (Montgomery when the modulus is odd).
void PowModBig(const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus, BigNumber& result);
// n := n / 2^k with k the number of trailing zero bits; returns k (0 for an odd n or zero).
uint16_t HalveWhileEven(BigNumber& n);
// n := n * 2^k. False (n unchanged) when the result would be 2^B or more.
bool ShiftLeftBig(BigNumber& n, uint16_t k);
// target := source - 1; zero stays zero.
void DecrementBig(const BigNumber& source, BigNumber& target);
// n := n + k. False (n unchanged) when the result would be 2^B or more.
bool AddSmallBig(BigNumber& n, uint16_t k);
