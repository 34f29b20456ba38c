// Reading the lines of a chain listing and of a number list.
#include "queries/update_lines.h"

#include <algorithm>

#include "bignum/big_number.h"
#include "bignum/decimal.h"
#include "console/typed_number.h"

// Once a Ctrl-Z has been met, ended_ makes later calls return false without reading the input, so
// what follows the byte is not handed out.
bool ListingLines::ReadLine(std::string& line) {
  if (ended_ || !input_.ReadLine(line)) return false;
  const size_t end = line.find('\x1a');
  if (end == std::string::npos) return true;
  ended_ = true;
  line.resize(end);
  // Text before the byte still counts as a line: "12" followed by Ctrl-Z gives "12" and true,
  // while a Ctrl-Z in the first column gives false and an empty line.
  return end > 0;
}

void ListingLines::Rewind() {
  input_.Rewind();
  // Left set, it would make ReadLine return false at once on the rewound text.
  ended_ = false;
}

bool ChainTargetValue(std::string_view targetText, int32_t& target) {
  if (targetText == " ") {
    target = 0;
    return true;
  }
  // A number below -1 is parsed into target before the range check refuses it, so target means
  // nothing on false.
  return ParseNumberText(targetText, target) && IsUsableTarget(target);
}

namespace {

bool IsBlankLine(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

}  // namespace

const std::string& ChainTargetLine(const std::string& last, const std::string& beforeLast) {
  // Static because the function returns a reference; the other results refer to the caller's own
  // strings, which must outlive the use.
  static const std::string empty;
  if (!IsBlankLine(last)) return last;
  // A blank line before the end counts as empty as well: no target text.
  return IsBlankLine(beforeLast) ? empty : beforeLast;
}

bool TermLineNumber(std::string_view line, int32_t& n) {
  const size_t dot = line.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view rest = line.substr(dot + 1);
  const size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  rest = rest.substr(start);
  const size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) return false;
  return ParseNumberText(rest.substr(0, blank), n);
}

bool ListsOnlyAKnownPrime(std::string_view line) {
  const size_t dot = line.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view rest = line.substr(dot + 1);
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  const size_t blank = rest.find(' ');
  if (blank == std::string_view::npos || rest.substr(blank, 3) != " = ") return false;
  const std::string_view term = rest.substr(0, blank);
  const std::string_view factors = rest.substr(blank + 3);
  const auto isDecimal = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  BigNumber termValue;
  BigNumber prime;
  if (!isDecimal(term) || !isDecimal(factors) || !DecimalToBig(term, termValue) ||
      !DecimalToBig(factors, prime)) {
    return false;
  }
  // A divisor, not the term: a line cut short (past 255 characters) lists a part of a prime
  // that does not divide its term.
  BigNumber quotient;
  BigNumber remainder;
  // The lower bound also keeps zero from being the divisor below. "3. 91 = 7" passes, as 91 mod 7
  // is 0; "4. 97 = 97" fails here because the factor must be less than the term.
  if (CompareBig(prime, SmallBig(1)) != BigLarger || CompareBig(prime, termValue) != BigSmaller) return false;
  DivModBig(termValue, prime, quotient, remainder);
  return CompareBig(remainder, SmallBig(0)) == BigEqual;
}

bool IsListCommentOrEmpty(std::string_view line) { return line.empty() || line[0] == '#'; }
