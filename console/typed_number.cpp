// Typed numbers: the first word of a line, decimal or "$" hexadecimal, signed 32-bit.
#include "console/typed_number.h"

#include <string>

#include "platform/console.h"
#include "platform/runtime_error.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  return value < base ? value : -1;
}

}  // namespace

bool ParseNumberText(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return false;
  // Magnitudes up to 2^31 fit the range once the sign is known; stop counting beyond.
  constexpr int64_t Limit = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i], base);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > Limit) return false;
  }
  if (magnitude == Limit && !negative) return false;
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

int32_t ReadTypedNumber(CallSite where) {
  for (;;) {
    // Enter alone keeps the cursor after the prompt: the number typed next stands beside it.
    std::string line = ConsoleReadLineKeepingEmpty(255, where);
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    if (start == line.size()) continue;  // an empty line: wait for one that holds a number
    size_t end = start;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    int32_t value;
    if (!ParseNumberText(std::string_view(line).substr(start, end - start), value))
      Fail(ErrorNotANumber, where);
    return value;
  }
}
