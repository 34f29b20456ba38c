#include "platform/keys.h"

#include "platform/key_codes.h"

namespace {

// Scan codes of the US PC keyboard for the printable characters 32..126, both shift states.
uint8_t PrintableScan(uint8_t byte) {
  static const char rows[][14] = {
      "1234567890-=", "!@#$%^&*()_+",   // scan 0x02..0x0D
      "qwertyuiop[]", "QWERTYUIOP{}",   // 0x10..0x1B
      "asdfghjkl;'`", "ASDFGHJKL:\"~",  // 0x1E..0x29
      "zxcvbnm,./",   "ZXCVBNM<>?",     // 0x2C..0x35
  };
  static const uint8_t firstScan[] = {ScanDigitOne,   ScanDigitOne,   ScanLetterRowQ, ScanLetterRowQ,
                                      ScanLetterRowA, ScanLetterRowA, ScanLetterRowZ, ScanLetterRowZ};
  if (byte == ' ') return ScanSpace;
  if (byte == '\\' || byte == '|') return ScanBackslash;
  for (int row = 0; row < 8; ++row)
    for (int i = 0; rows[row][i] != '\0'; ++i)
      if (static_cast<uint8_t>(rows[row][i]) == byte) return static_cast<uint8_t>(firstScan[row] + i);
  return 0;
}

}  // namespace

KeyEvent KeyFromByte(uint8_t byte) {
  switch (byte) {
    case KeyEnter: return {KeyEnter, ScanEnter};
    case KeyTab: return {KeyTab, ScanTab};
    case KeyBackspace:
    case 127: return {KeyBackspace, ScanBackspace};  // DEL, the terminal's usual erase key
    case KeyEsc: return {KeyEsc, ScanEsc};
    default: break;
  }
  if (byte >= 32 && byte < 127) return {byte, PrintableScan(byte)};
  return {byte, 0};
}
