#pragma once
// The key codes of the PC keyboard the program speaks, named once: the characters of the
// control keys, the scan codes of the keys it decodes, and the key-set byte for any key.
#include <cstdint>

// Characters of the control keys.
constexpr uint8_t KeyBackspace = 8;
constexpr uint8_t KeyTab = 9;
constexpr uint8_t KeyEnter = 13;
constexpr uint8_t KeyEsc = 27;

// What the key reader gives for a byte that shares its code with Backspace, Tab, Enter or
// Esc without being that key (Ctrl+H, Ctrl+I, Ctrl+M, Ctrl+[ with another scan code).
constexpr uint8_t KeyOtherBackspace = 208;
constexpr uint8_t KeyOtherTab = 209;
constexpr uint8_t KeyOtherEnter = 213;
constexpr uint8_t KeyOtherEsc = 227;

// In a key set, this byte accepts every key.
constexpr uint8_t KeyAny = 255;

// PC scan codes.
constexpr uint8_t ScanEsc = 0x01;
constexpr uint8_t ScanDigitOne = 0x02;  // the digit row runs 0x02 ('1') .. 0x0D ('=')
constexpr uint8_t ScanDigitRowLast = 0x0D;
constexpr uint8_t ScanBackspace = 0x0E;
constexpr uint8_t ScanTab = 0x0F;  // also Shift+Tab, an extended key
constexpr uint8_t ScanLetterRowQ = 0x10;
constexpr uint8_t ScanEnter = 0x1C;
constexpr uint8_t ScanLetterRowA = 0x1E;
constexpr uint8_t ScanBackslash = 0x2B;
constexpr uint8_t ScanLetterRowZ = 0x2C;
constexpr uint8_t ScanSpace = 0x39;
constexpr uint8_t ScanF1 = 0x3B;  // F1 .. F10 are 0x3B .. 0x44
constexpr uint8_t ScanHome = 0x47;
constexpr uint8_t ScanUp = 0x48;
constexpr uint8_t ScanPgUp = 0x49;
constexpr uint8_t ScanLeft = 0x4B;
constexpr uint8_t ScanRight = 0x4D;
constexpr uint8_t ScanEnd = 0x4F;
constexpr uint8_t ScanDown = 0x50;
constexpr uint8_t ScanPgDn = 0x51;
constexpr uint8_t ScanIns = 0x52;
constexpr uint8_t ScanDel = 0x53;
constexpr uint8_t ScanAltDigitOne = 0x78;  // Alt with the digit row: 0x78 .. 0x83
constexpr uint8_t ScanF11 = 0x85;          // F11, F12
