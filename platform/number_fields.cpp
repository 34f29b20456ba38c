/*
 * Formats integers into the caller's buffer, which the returned view points into, and reals into a
 * new string.
 */
#include "platform/number_fields.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

std::string_view IntegerField(int64_t value, int width, char (&text)[FieldCapacity]) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  const size_t length = static_cast<size_t>(end.ptr - digits);
  // Never above 255, since an int64_t takes at most 20 characters; -42 in width 5 gives two
  // blanks, then three characters.
  const size_t field = std::max(static_cast<size_t>(std::clamp(width, 0, 255)), length);
  std::memset(text, ' ', field - length);
  std::memcpy(text + field - length, digits, length);
  return std::string_view(text, field);
}

std::string RealField(double value, int width, int decimals) {
  width = std::clamp(width, 0, 255);
  decimals = std::clamp(decimals, 0, 60);
  const int size = std::snprintf(nullptr, 0, "%*.*f", width, decimals, value);
  if (size <= 0) return {};
  // The extra byte takes snprintf's terminator; the resize below drops it.
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%*.*f", width, decimals, value);
  text.resize(static_cast<size_t>(size));
  return text;
}
