#pragma once
// Record files as bytes: 4-byte little-endian signed records, built and read back by the tests
// independently of the product's file code.
#include <cstdint>
#include <string>
#include <vector>

inline std::string RecordBytes(const std::vector<int32_t>& records) {
  std::string bytes;
  for (const int32_t v : records) {
    for (int b = 0; b < 4; ++b) bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF);
  }
  return bytes;
}

inline std::vector<int32_t> RecordValues(const std::string& bytes) {
  std::vector<int32_t> values(bytes.size() / 4);
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[4 * i + b])) << (8 * b);
    values[i] = static_cast<int32_t>(v);
  }
  return values;
}
