// Writing and reading the elf layout, with the arithmetic check of a listing from elsewhere.
#include "interchange/elf_listing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "bignum/decimal.h"

namespace {

std::string_view SkipBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimBlanks(std::string_view text) {
  text = SkipBlanks(text);
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? text : text.substr(0, last + 1);
}

enum class LineKind { Other, Term, TooLarge, BadFactors };

// The term word is found as the u command finds it (after the first ".", its blanks skipped,
// up to the next blank); the line is a term line when that word is digits followed by "=".
LineKind ReadElfLine(std::string_view line, ListedTerm& term) {
  const size_t dot = line.find('.');
  if (dot == std::string_view::npos) return LineKind::Other;
  std::string_view rest = SkipBlanks(line.substr(dot + 1));
  const size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) return LineKind::Other;
  std::string_view word = rest.substr(0, blank);
  rest = SkipBlanks(rest.substr(blank));
  if (!IsDigitText(word) || rest.empty() || rest[0] != '=') return LineKind::Other;
  const std::string_view index = TrimBlanks(line.substr(0, dot));
  term.label = index.empty() ? "?" : std::string(index);
  if (!DecimalToBig(word, term.value)) {
    term.text = std::string(word);  // for its size
    return LineKind::TooLarge;
  }
  term.text = BigToDecimal(term.value);
  if (!ParseTermFactors(rest.substr(1), term.factors)) return LineKind::BadFactors;
  return LineKind::Term;
}

// Terms are below 2^B (BigNumberBits()); --bits can take them up to 2^MostTermBits, in steps of 64.
constexpr size_t MostTermBits = MaxBigNumberBits;

// The bit length of a decimal digit string, exactly up to MostTermBits (the digits into 32-bit
// words, nine at a time); MostTermBits + 1 for any longer one. Cost: quadratic in the digits,
// up to about 1300 of them.
size_t DecimalBits(std::string_view digits) {
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  digits.remove_prefix(first);
  if (digits.size() > MostTermBits * 3 / 10 + 10) return MostTermBits + 1;  // 10^d >= 2^(3.3 d)
  std::vector<uint32_t> words;                                              // least significant first
  for (size_t i = 0; i < digits.size();) {
    const size_t take = std::min<size_t>(9, digits.size() - i);
    uint64_t carry = 0;
    uint64_t scale = 1;
    for (size_t j = 0; j < take; ++j) {
      carry = carry * 10 + static_cast<uint64_t>(digits[i + j] - '0');
      scale *= 10;
    }
    i += take;
    for (uint32_t& w : words) {
      const uint64_t v = w * scale + carry;
      w = static_cast<uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0) words.push_back(static_cast<uint32_t>(carry));
  }
  const size_t bits = 32 * (words.size() - 1) + static_cast<size_t>(std::bit_width(words.back()));
  return std::min(bits, MostTermBits + 1);
}

// The --bits a file needs whose largest term has `bits` bits (its terms below 2^B), or 0 when
// none takes it.
size_t BitsTaking(size_t bits) {
  const size_t b = std::max(static_cast<size_t>(BigNumberBits()), (bits + 63) / 64 * 64);
  return b > MostTermBits ? 0 : b;
}

}  // namespace

std::string ElfText(const ListedChain& chain) {
  std::string text;
  for (size_t i = 0; i < chain.size(); ++i) {
    text += std::to_string(i);
    text += " .   ";
    text += chain[i].text;
    text += " = ";
    // The databases list a term's primes ascending, whatever order they were found in.
    TermFactors ascending = chain[i].factors;
    std::sort(ascending.begin(), ascending.end(), [](const PrimePower& a, const PrimePower& b) {
      return CompareBig(a.prime, b.prime) == BigSmaller;
    });
    text += TermFactorsText(ascending);
    text += "\r\n";
  }
  return text;
}

bool ReadElfListing(std::string_view bytes, ListedChain& chain, std::string& reason) {
  chain.clear();
  static const BigNumber two = SmallBig(2);
  bool ended = false;    // a 1 after a prime has been read
  std::string tooLarge;  // the first term at or past the limit, when one has been met
  size_t mostBits = 0;   // the bits of the largest term from there on
  for (std::string_view line : TextLines(bytes)) {
    ListedTerm term;
    const LineKind kind = ReadElfLine(line, term);
    if (kind == LineKind::Other) continue;
    const std::string at = "the term at index " + term.label;
    // Past the first term too large, the rest of the file only tells the --bits it needs.
    if (kind == LineKind::TooLarge) {
      if (tooLarge.empty()) tooLarge = at;
      mostBits = std::max(mostBits, DecimalBits(term.text));
      continue;
    }
    if (!tooLarge.empty()) continue;
    if (kind == LineKind::BadFactors) {
      reason = at + " has a factorisation that cannot be read";
      return false;
    }
    if (ended) {
      reason = at + " comes after the end of the chain";
      return false;
    }
    const bool belowTwo = CompareBig(term.value, two) == BigSmaller;
    if (belowTwo && chain.empty()) {
      reason = at + " is below 2";
      return false;
    }
    if (!chain.empty()) {
      const ListedTerm& previous = chain.back();
      if (!previous.factored) {
        reason = "the term at index " + previous.label + " is not fully factored";
        return false;
      }
      BigNumber next;
      if (!NextTermFrom(previous.value, previous.factors, next) || CompareBig(next, term.value) != BigEqual) {
        reason = at + " is not sigma(n) - n of the term before it";
        return false;
      }
    }
    // The 1 after a prime ends the chain; like the a command's file, ours stops at the prime.
    if (belowTwo) {
      ended = true;
      continue;
    }
    if (!term.factors.empty()) {
      const FactorsCheck check = CheckTermFactors(term.value, term.factors);
      if (check == FactorsCheck::Wrong) {
        reason = at + " is not the product of its factors";
        return false;
      }
      term.factored = check == FactorsCheck::Complete;
      // A term left with a composite factor is taken as unfinished; our factoring goes on. The
      // primes of a term whose composite part is left out (Known) are kept for it.
      if (check == FactorsCheck::Composite) term.factors.clear();
    }
    chain.push_back(std::move(term));
  }
  if (!tooLarge.empty()) {
    const size_t needed = BitsTaking(mostBits);
    reason = tooLarge + " is 2^" + std::to_string(BigNumberBits()) + " or more; " +
             (needed == 0 ? "no --bits takes the file (it holds a term of 2^" + std::to_string(MostTermBits) +
                                " or more)"
                          : "the file needs --bits " + std::to_string(needed));
    return false;
  }
  if (chain.empty()) {
    reason = "it holds no term line";
    return false;
  }
  return true;
}
