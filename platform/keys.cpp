#include "platform/keys.h"

namespace {

// Scan codes of the US PC keyboard for the printable characters 32..126, both shift states.
uint8_t PrintableScan(uint8_t byte) {
  static const char rows[][14] = {
      "1234567890-=", "!@#$%^&*()_+",  // scan 0x02..0x0D
      "qwertyuiop[]", "QWERTYUIOP{}",  // 0x10..0x1B
      "asdfghjkl;'`", "ASDFGHJKL:\"~", // 0x1E..0x29
      "zxcvbnm,./",   "ZXCVBNM<>?",    // 0x2C..0x35
  };
  static const uint8_t firstScan[] = {0x02, 0x02, 0x10, 0x10, 0x1E, 0x1E, 0x2C, 0x2C};
  if (byte == ' ') return 0x39;
  if (byte == '\\' || byte == '|') return 0x2B;
  for (int row = 0; row < 8; ++row)
    for (int i = 0; rows[row][i] != '\0'; ++i)
      if (static_cast<uint8_t>(rows[row][i]) == byte) return static_cast<uint8_t>(firstScan[row] + i);
  return 0;
}

}  // namespace

KeyEvent KeyFromByte(uint8_t byte) {
  switch (byte) {
    case 13: return {13, 0x1C};
    case 9: return {9, 0x0F};
    case 8:
    case 127: return {8, 0x0E};
    case 27: return {27, 0x01};
    default: break;
  }
  if (byte >= 32 && byte < 127) return {byte, PrintableScan(byte)};
  return {byte, 0};
}
