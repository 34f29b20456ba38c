// Writing and reading the elf layout, with the arithmetic check of a listing from elsewhere.
#include "interchange/elf_listing.h"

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
  if (!DecimalToBig(word, term.value)) return LineKind::TooLarge;
  term.text = BigToDecimal(term.value);
  if (!ParseTermFactors(rest.substr(1), term.factors)) return LineKind::BadFactors;
  return LineKind::Term;
}

}  // namespace

std::string ElfText(const ListedChain& chain) {
  std::string text;
  for (size_t i = 0; i < chain.size(); ++i) {
    text += std::to_string(i);
    text += " .   ";
    text += chain[i].text;
    text += " = ";
    if (chain[i].factored) text += TermFactorsText(chain[i].factors);
    text += "\n";
  }
  return text;
}

bool ReadElfListing(std::string_view bytes, ListedChain& chain, std::string& reason) {
  chain.clear();
  static const BigNumber two = SmallBig(2);
  bool ended = false;  // a 1 after a prime has been read
  for (std::string_view line : TextLines(bytes)) {
    ListedTerm term;
    const LineKind kind = ReadElfLine(line, term);
    if (kind == LineKind::Other) continue;
    const std::string at = "the term at index " + term.label;
    if (kind == LineKind::TooLarge) {
      reason = at + " is 2^512 or more";
      return false;
    }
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
  if (chain.empty()) {
    reason = "it holds no term line";
    return false;
  }
  return true;
}
