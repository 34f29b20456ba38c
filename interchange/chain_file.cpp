// Reading and writing the a command's chain files.
#include "interchange/chain_file.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "bignum/decimal.h"

namespace {

// "IIII. TERM = FACTORS": the index (blanks, digits), ". ", the term, " = ", the factors.
bool ReadTermLine(std::string_view line, ListedTerm& term) {
  const size_t dot = line.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view index = line.substr(0, dot);
  const size_t digits = index.find_first_not_of(' ');
  if (digits == std::string_view::npos || !IsDigitText(index.substr(digits))) return false;
  const std::string_view number = index.substr(digits);
  if (std::from_chars(number.data(), number.data() + number.size(), term.number).ec != std::errc()) {
    term.number = 0;  // more digits than any count holds
  }
  std::string_view rest = line.substr(dot + 1);
  if (rest.substr(0, 1) != " ") return false;
  rest.remove_prefix(1);
  const size_t equals = rest.find(" = ");
  if (equals == std::string_view::npos) return false;
  const std::string_view value = rest.substr(0, equals);
  if (!IsDigitText(value) || value[0] == '0') return false;
  if (!DecimalToBig(value, term.value)) return false;
  term.text = std::string(value);
  const std::string_view factors = rest.substr(equals + 3);
  if (!ParseTermFactors(factors, term.factors)) return false;
  return true;
}

}  // namespace

bool ReadChainFile(std::string_view bytes, ListedChain& chain, std::string& reason) {
  chain.clear();
  const std::vector<std::string_view> lines = TextLines(bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    ListedTerm term;
    term.label = "line " + std::to_string(i + 1);
    if (!ReadTermLine(lines[i], term)) {
      reason = term.label + " is not a term line";
      return false;
    }
    // Every factor listed is a probable prime dividing the term, as in an elf listing; a
    // line whose primes multiply to less than its term (the databases' unfinished form) is
    // unfinished.
    if (!term.factors.empty()) {
      size_t bad = 0;
      const FactorsCheck check = CheckTermFactors(term.value, term.factors, &bad);
      if (check == FactorsCheck::Wrong || check == FactorsCheck::Composite) {
        const std::string factor = PrimePowerText(term.factors[bad]);
        reason =
            term.label + " lists " + factor +
            (check == FactorsCheck::Wrong ? ", which does not divide its term" : ", which is not a prime");
        return false;
      }
      term.factored = check == FactorsCheck::Complete;
    }
    // A continuation starts again at the term the run before it ended on; what it adds to
    // the term replaces what the run before had (an unfinished line adds nothing).
    if (!chain.empty() && chain.back().text == term.text) {
      ListedTerm& before = chain.back();
      if (term.factored || (!before.factored && !term.factors.empty())) {
        before = std::move(term);
      } else if (!before.factored) {
        before.label = term.label;  // still unfinished, now on this line
      }
      continue;
    }
    if (!chain.empty() && !chain.back().factored) {
      reason = chain.back().label + " leaves its term unfinished";
      return false;
    }
    chain.push_back(std::move(term));
  }
  if (chain.empty()) {
    reason = "it holds no term line";
    return false;
  }
  return true;
}

std::string ChainFileText(const ListedChain& chain, int32_t startCounting, bool finished) {
  std::string text;
  uint16_t index = static_cast<uint16_t>(startCounting);
  for (const ListedTerm& term : chain) {
    char head[16];
    std::snprintf(head, sizeof head, "%4u. ", static_cast<unsigned>(index));
    text += head;
    text += term.text;
    text += " = ";
    text += TermFactorsText(term.factors);  // none for an unfinished term
    text += "\r\n";
    index = static_cast<uint16_t>(index + 1);
  }
  if (finished) text += "\r\n";
  return text;
}

std::string ChainFileName(const ListedChain& chain) {
  return chain.empty() ? std::string() : chain.front().text.substr(0, 8);
}
