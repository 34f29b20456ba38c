// Reading the lines of a chain listing and of a number list.
#include "queries/update_lines.h"

#include "console/typed_number.h"

bool ChainTargetValue(std::string_view targetText, int32_t& target) {
  if (targetText == " ") {
    target = 0;
    return true;
  }
  return ParseNumberText(targetText, target);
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

bool IsListCommentOrEmpty(std::string_view line) { return line.empty() || line[0] == '#'; }
