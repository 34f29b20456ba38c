/*
 * Checks the character and scan code that KeyFromByte gives for single bytes. Characters on one
 * key share its scan code, as '1' and '!' share 0x02; 127 becomes backspace, 8 with 0x0E; bytes
 * such as 1 and 200 keep their value with scan code 0.
 */
#include "platform/keys.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyFromByte, PcScanCodes) {
  struct Case {
    int byte, character, scan;
  } cases[] = {
      {'a', 'a', 0x1E}, {'A', 'A', 0x1E}, {'q', 'q', 0x10},   {'p', 'p', 0x19}, {'l', 'l', 0x26},
      {'z', 'z', 0x2C}, {'m', 'm', 0x32}, {'1', '1', 0x02},   {'!', '!', 0x02}, {'9', '9', 0x0A},
      {'0', '0', 0x0B}, {')', ')', 0x0B}, {'-', '-', 0x0C},   {'+', '+', 0x0D}, {' ', ' ', 0x39},
      {'/', '/', 0x35}, {'?', '?', 0x35}, {'\\', '\\', 0x2B}, {'|', '|', 0x2B}, {'`', '`', 0x29},
      {'"', '"', 0x28}, {'$', '$', 0x05}, {'{', '{', 0x1A},   {'.', '.', 0x34}, {13, 13, 0x1C},
      {9, 9, 0x0F},     {8, 8, 0x0E},     {127, 8, 0x0E},     {27, 27, 0x01},   {1, 1, 0},
      {26, 26, 0},      {10, 10, 0},      {200, 200, 0},      {0, 0, 0},
  };
  for (const Case& c : cases) {
    // Passed as unsigned, so 200 does not turn negative.
    KeyEvent key = KeyFromByte(static_cast<uint8_t>(c.byte));
    EXPECT_EQ(key.character, c.character) << c.byte;
    EXPECT_EQ(key.scan, c.scan) << c.byte;
  }
}

}  // namespace
