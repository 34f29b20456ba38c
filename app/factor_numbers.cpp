// Factorising the numbers of the command line or of standard input, one output line each.
#include "app/factor_numbers.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

#include "bignum/decimal.h"
#include "chain/nfs_settings.h"
#include "console/parameters.h"
#include "factor/factor_control.h"

namespace {

struct Part {
  BigNumber base;
  unsigned exponent;
  bool prime;
};

bool IsOne(const BigNumber& n) { return n.length == 2 && n.word[0] == 1; }
bool IsZero(const BigNumber& n) { return n.length == 2 && n.word[0] == 0; }

// Divides n by d as often as it goes; returns how often.
unsigned DivideOut(BigNumber& n, const BigNumber& d) {
  unsigned count = 0;
  if (IsOne(d) || IsZero(d)) return 0;
  for (;;) {
    BigNumber quotient;
    BigNumber remainder;
    DivModBig(n, d, quotient, remainder);
    if (!IsZero(remainder)) return count;
    n = quotient;
    ++count;
  }
}

std::string PartText(const Part& part) {
  std::string text = BigToDecimal(part.base);
  if (!part.prime) text = "(" + text + ")";
  if (part.exponent > 1) text += "^" + std::to_string(part.exponent);
  return text;
}

// Factors one number and writes its line; false when a composite part is left. Why a method
// gave up, when it says (CADO-NFS's reason), goes to standard error.
bool FactorAndPrint(const BigNumber& n) {
  FactorTable factors;
  ExponentTable exponents;
  FactorControl control;  // no poll: only a signal stops it
  control.settings = FactoringSettings();
  control.threads = runSettings.threads;
  control.effortDigits = FullEffort;
  // The line lists the primes ascending, so the order rho would find them in never shows: every
  // composite cofactor goes past rho at once, where the methods split a large one much sooner
  // than rho's attempts give up on it (a C40 semiprime: 25 ms of its 80 were rho's).
  control.everyMethodBelowDigits = FullEffort;
  static const NfsSettings nfs = RunNfsSettings(CachedNfsFolder());
  control.nfs = &nfs;
  control.notice = [&n](const std::string& line) {
    std::fprintf(stderr, "aliquest: %s: %s\n", BigToDecimal(n).c_str(), line.c_str());
  };
  Factorise(n, factors, exponents, control);
  bool complete = false;
  const std::string text = FactorisationLine(n, factors, exponents, complete);
  WriteAnswer(text + "\n");  // flushed: a script reading the lines sees each as soon as it is known
  return complete;
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A refused text as the message quotes it: its start, enough to find it by, never a whole
// line of megabytes echoed back.
std::string Quoted(std::string_view text) {
  constexpr size_t shown = 100;
  if (text.size() <= shown) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, shown)) + "...'";
}

std::string OperandRange() {
  return "a decimal number from 2 to 2^" + std::to_string(BigNumberBits()) + " - 1";
}

}  // namespace

bool ParseFactorOperand(std::string_view text, BigNumber& n) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  BigNumber value;
  if (!DecimalToBig(text, value)) return false;  // 2^B or more
  if (CompareBig(value, SmallBig(2)) == BigSmaller) return false;
  n = value;
  return true;
}

std::string FactorisationLine(const BigNumber& n, const FactorTable& factors, const ExponentTable& exponents,
                              bool& complete) {
  std::vector<Part> parts;
  BigNumber rest = n;
  const int count = exponents.entry[0];
  for (int i = 1; i <= count; ++i) {
    // The exponent is counted here, by division, so the parts multiply back to n whatever
    // the tables hold.
    const unsigned exponent = DivideOut(rest, factors.cell[i]);
    if (exponent > 0)
      parts.push_back({factors.cell[i], exponent, IsProbablePrime(factors.cell[i], parameters.seedCount)});
  }
  if (!IsOne(rest)) parts.push_back({rest, 1, IsProbablePrime(rest, parameters.seedCount)});
  // Primes ascending first, then the composite parts ascending.
  std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
    if (a.prime != b.prime) return a.prime;
    return CompareBig(a.base, b.base) == BigSmaller;
  });
  complete = std::all_of(parts.begin(), parts.end(), [](const Part& p) { return p.prime; });
  std::string text = BigToDecimal(n) + " =";
  for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? " " : " * ") + PartText(parts[i]);
  return text;
}

int FactorNumbersAction(const CommandLine& line) {
  if (line.operands.empty()) return UsageError("--factor needs at least one number N");
  std::vector<BigNumber> numbers(line.operands.size());
  for (size_t i = 0; i < line.operands.size(); ++i) {
    if (line.operands[i] == "-") continue;
    if (!ParseFactorOperand(line.operands[i], numbers[i]))
      return UsageError(Quoted(line.operands[i]) + " is not " + OperandRange());
  }
  bool allComplete = true;
  for (size_t i = 0; i < line.operands.size(); ++i) {
    if (line.operands[i] != "-") {
      allComplete = FactorAndPrint(numbers[i]) && allComplete;
      continue;
    }
    std::string text;
    for (long lineNumber = 1; std::getline(std::cin, text); ++lineNumber) {
      const std::string_view number = Trimmed(text);
      if (number.empty()) continue;
      BigNumber n;
      if (!ParseFactorOperand(number, n)) {
        std::fprintf(stderr, "aliquest: standard input, line %ld: %s is not %s\n", lineNumber,
                     Quoted(number).c_str(), OperandRange().c_str());
        return ExitDataError;
      }
      allComplete = FactorAndPrint(n) && allComplete;
    }
  }
  return allComplete ? 0 : 1;
}
