// Terminal input to PC key events: single bytes as the keyboard maps them, escape sequences
// (CSI, SS3, the Linux console's F-keys) and ESC with a printable as Alt+key.
#include "platform/terminal_keys.h"

#include "platform/key_codes.h"
#include "platform/keys.h"

namespace {

constexpr unsigned char Esc = KeyEsc;
// A sequence longer than this is garbage; it is dropped as one unknown key.
constexpr size_t LongestSequence = 32;

constexpr uint8_t ScanBackTab = ScanTab;

KeyEvent Extended(uint8_t scan) { return {0, scan}; }

// The scan code of a final letter shared by CSI and SS3 (cursor keys, Home, End, F1-F4).
uint8_t LetterKey(unsigned char final) {
  switch (final) {
    case 'A': return ScanUp;
    case 'B': return ScanDown;
    case 'C': return ScanRight;
    case 'D': return ScanLeft;
    case 'H': return ScanHome;
    case 'F': return ScanEnd;
    case 'P': return ScanF1;
    case 'Q': return ScanF1 + 1;
    case 'R': return ScanF1 + 2;
    case 'S': return ScanF1 + 3;
    default: return 0;
  }
}

// The key of "CSI n ~" (VT220 editing keys and F-keys, rxvt's Home and End).
uint8_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return ScanHome;
    case 2: return ScanIns;
    case 3: return ScanDel;
    case 4:
    case 8: return ScanEnd;
    case 5: return ScanPgUp;
    case 6: return ScanPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<uint8_t>(ScanF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<uint8_t>(ScanF1 + 5 + n - 17);
    case 23: return ScanF11;
    case 24: return ScanF11 + 1;
    default: return 0;
  }
}

bool IsParameter(unsigned char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// Modifiers ("1;5") are ignored: Ctrl+Up is taken as Up.
uint8_t CsiKey(std::string_view parameters, unsigned char final) {
  int first = 0;
  bool digitsOnly = true;
  bool inFirst = true;
  for (unsigned char byte : parameters) {
    if (byte == ';')
      inFirst = false;
    else if (byte >= '0' && byte <= '9') {
      if (inFirst && first < 1000) first = first * 10 + (byte - '0');
    } else
      digitsOnly = false;
  }
  if (!digitsOnly) return 0;
  if (final == '~') return TildeKey(first);
  if (final == 'Z') return ScanBackTab;
  return LetterKey(final);
}

// bytes[0..1] is ESC '['.
size_t DecodeCsi(std::string_view bytes, bool final, KeyEvent& key) {
  if (bytes.size() == 2) {
    if (!final) return 0;
    key = Extended(AltScanCode('['));
    return 2;
  }
  if (bytes[2] == '[') {  // Linux console: ESC [ [ A .. E are F1 .. F5
    if (bytes.size() == 3) {
      if (!final) return 0;
      key = Extended(0);
      return 3;
    }
    unsigned char letter = static_cast<unsigned char>(bytes[3]);
    key = Extended(letter >= 'A' && letter <= 'E' ? static_cast<uint8_t>(ScanF1 + letter - 'A') : 0);
    return 4;
  }
  size_t i = 2;
  while (i < bytes.size() && IsParameter(static_cast<unsigned char>(bytes[i])) && i < LongestSequence) ++i;
  if (i == bytes.size()) {
    if (!final) return 0;
    key = Extended(0);
    return i;
  }
  unsigned char end = static_cast<unsigned char>(bytes[i]);
  if (!IsFinal(end)) {  // broken or overlong: drop what came so far, keep the odd byte
    key = Extended(0);
    return i;
  }
  key = Extended(CsiKey(bytes.substr(2, i - 2), end));
  return i + 1;
}

// bytes[0..1] is ESC 'O'.
size_t DecodeSs3(std::string_view bytes, bool final, KeyEvent& key) {
  size_t i = 2;
  if (bytes.size() == 2) {
    if (!final) return 0;
    key = Extended(AltScanCode('O'));
    return 2;
  }
  while (i < bytes.size() && i < LongestSequence && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';'))
    ++i;
  if (i == bytes.size()) {
    if (!final) return 0;
    key = Extended(0);
    return i;
  }
  unsigned char end = static_cast<unsigned char>(bytes[i]);
  if (!IsFinal(end)) {
    key = Extended(0);
    return i;
  }
  key = Extended(LetterKey(end));
  return i + 1;
}

}  // namespace

uint8_t AltScanCode(unsigned char byte) {
  uint8_t scan = KeyFromByte(byte).scan;
  // The digit row has its own Alt codes: Alt+1 .. Alt+0 0x78 .. 0x81, Alt+- 0x82, Alt+= 0x83.
  if (scan >= ScanDigitOne && scan <= ScanDigitRowLast)
    return static_cast<uint8_t>(scan - ScanDigitOne + ScanAltDigitOne);
  return scan;
}

bool IsEscWithKey(std::string_view bytes, size_t used) {
  if (used != 2 || bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != Esc) return false;
  const unsigned char second = static_cast<unsigned char>(bytes[1]);
  return second >= 0x20 && second <= 0x7E;
}

size_t DecodeTerminalKey(std::string_view bytes, bool final, KeyEvent& key) {
  unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (first != Esc) {
    key = KeyFromByte(first);
    return 1;
  }
  if (bytes.size() == 1) {
    if (!final) return 0;
    key = KeyFromByte(Esc);
    return 1;
  }
  unsigned char second = static_cast<unsigned char>(bytes[1]);
  if (second == '[') return DecodeCsi(bytes, final, key);
  if (second == 'O') return DecodeSs3(bytes, final, key);
  if (second >= 0x20 && second <= 0x7E) {
    key = Extended(AltScanCode(second));
    return 2;
  }
  // ESC ESC, ESC with a control byte: the first ESC is a key of its own, so a doubled Esc
  // press is never lost.
  key = KeyFromByte(Esc);
  return 1;
}
