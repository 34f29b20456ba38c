// Lines of a text file, and whether a listed chain has reached its end.
#include "interchange/listed_chain.h"

std::vector<std::string_view> TextLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // With no line end left, end is npos and end + 1 would wrap to 0: nothing would be removed and
    // the loop would never finish.
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

bool IsDigitText(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ChainIsClosed(const ListedChain& chain) {
  if (chain.empty() || !chain.back().factored) return false;
  const ListedTerm& last = chain.back();
  BigNumber next;
  // A next term of 2^512 or more gives false here, so such a chain counts as open.
  if (!NextTermFrom(last.value, last.factors, next)) return false;
  static const BigNumber one = SmallBig(1);
  if (CompareBig(next, one) == BigEqual) return true;
  // The scan includes the last term itself, which is how a perfect number is caught: 6 gives 1 + 2
  // + 3 = 6.
  for (const ListedTerm& term : chain) {
    if (CompareBig(term.value, next) == BigEqual) return true;
  }
  return false;
}
