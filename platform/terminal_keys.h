#pragma once
// Decoding the bytes a terminal sends into PC key events.
#include <cstddef>
#include <string_view>

#include "platform/console.h"

// Decodes the first key of `bytes` (not empty) into `key` and returns the bytes it takes.
// Returns 0 when the bytes begin an escape sequence that may still go on and `final` is
// false; with `final` true (no more bytes came in time) whatever is there is decoded: a lone
// ESC is Esc, an unfinished sequence an unknown extended key. Pure; cost O(length of the key).
size_t DecodeTerminalKey(std::string_view bytes, bool final, KeyEvent& key);

// True when the key DecodeTerminalKey took from the first `used` bytes is ESC with one
// printable byte, Alt+key: the polls of long work take it as Esc with that key behind it.
// Whole escape sequences (ESC [ .., ESC O ..) are keys of their own.
bool IsEscWithKey(std::string_view bytes, size_t used);

// The PC scan code of Alt with the key that types `byte` (printable), as the BIOS gives it.
uint8_t AltScanCode(unsigned char byte);
