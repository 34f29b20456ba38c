#pragma once
// Key reader with key sets, the direct screen writers and two string helpers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/call_site.h"

// Accepted keys: single bytes, ranges c c d, 255 for any key (at most 255 bytes).
using KeySet = std::string;

// Waits for a key of the matching set (ordinary for character keys, extended for
// character 0) and returns its value; other keys sound the bell. No echo.
// End of input: run-time error 100, reported at the caller's place.
uint8_t ReadKeyFromSet(const KeySet& ordinary, const KeySet& extended, CallSite where = CallSite::current());
// True when `value` is accepted by `set`.
bool KeySetAccepts(const KeySet& set, uint8_t value);

// Writes the text at the cursor, scrolling first when it would fill the screen's last cell.
void ScreenWrite(std::string_view text);
// Writes the text and puts the cursor at column 0 of the row after it.
void ScreenWriteLine(std::string_view text);

// The characters after the last `ch`; the whole text when there is none.
std::string TextAfterLast(std::string_view text, char ch);
// Position (from 1) of the first `ch` at or after `start`; 0 when none.
uint16_t CharPosFrom(std::string_view text, char ch, uint8_t start);

// The console settings, given their values once at start.
struct ConsoleSettings {
  uint16_t screenSegment;  // cell memory of the colour text screen
  bool snowWait;           // retrace wait before each cell (never needed here)
  uint8_t videoPage;       // page whose cursor the writers use
  bool beepOnRefusal;      // bell when ReadKeyFromSet refuses a key
};
extern ConsoleSettings consoleSettings;
void InitConsoleSettings();

// As ReadKeyFromSet, but gives nothing at end of input instead of failing (the menu's read).
std::optional<uint8_t> TryReadKeyFromSet(const KeySet& ordinary, const KeySet& extended);
