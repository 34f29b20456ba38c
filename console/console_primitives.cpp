// The key reader with key sets, the direct screen writers and two string helpers.
#include "console/console_primitives.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/key_codes.h"
#include "platform/runtime_error.h"

ConsoleSettings consoleSettings = {0xB800, false, 0, true};

// Repeats the initialiser above, so a changed default has to be changed in both places.
void InitConsoleSettings() { consoleSettings = {0xB800, false, 0, true}; }

namespace {

constexpr int CellBytes = 2;
constexpr int RowBytes = ScreenColumns * CellBytes;                           // 160
constexpr int LastCellOffset = (ScreenRows * ScreenColumns - 1) * CellBytes;  // 3998
constexpr int LastRowOffset = (ScreenRows - 1) * RowBytes;                    // 3840
constexpr size_t TextCapacity = 255;

// Keys that share a code with Backspace, Tab, Enter or Esc without being that key.
uint8_t RemapControl(uint8_t value, uint8_t scan) {
  if (value == KeyBackspace && scan != ScanBackspace) return KeyOtherBackspace;
  if (value == KeyTab && scan != ScanTab) return KeyOtherTab;
  if (value == KeyEnter && scan != ScanEnter) return KeyOtherEnter;
  if (value == KeyEsc && scan != ScanEsc) return KeyOtherEsc;
  return value;
}

int CursorOffset() { return CursorRow() * RowBytes + CursorColumn() * CellBytes; }

// Scrolls so that a text of `length` cells from `offset` ends at or before `limit`.
int ScrollToFit(int offset, int length, int limit) {
  // Offsets count bytes, two per cell, and the excess is rounded up to whole rows. With offset
  // 3990, 10 cells and limit 3998, 20 bytes meet 8 free ones: the excess of 12 scrolls one row,
  // and the text starts at 3830.
  if (CellBytes * length > limit - offset) {
    int excess = CellBytes * length - (limit - offset);
    int lines = excess / RowBytes + (excess % RowBytes != 0 ? 1 : 0);
    ScreenScrollUp(lines);
    offset -= RowBytes * lines;
  }
  return offset;
}

int StoreText(std::string_view text, int offset) {
  for (char character : text) {
    ScreenPutCell(offset / RowBytes, offset % RowBytes / CellBytes, character);
    offset += CellBytes;
  }
  return offset;
}

}  // namespace

bool KeySetAccepts(const KeySet& set, uint8_t value) {
  size_t size = std::min(set.size(), TextCapacity);
  for (size_t i = 0; i < size;) {
    uint8_t first = static_cast<uint8_t>(set[i]);
    if (first == KeyAny) return true;
    // A doubled byte opens a range only when a third byte follows: "aaz" accepts a to z, and the
    // bounds may stand in either order. 255 means any key only where an item starts, not as a
    // range's end.
    if (i + 2 < size && static_cast<uint8_t>(set[i + 1]) == first) {
      uint8_t last = static_cast<uint8_t>(set[i + 2]);
      if (value >= std::min(first, last) && value <= std::max(first, last)) return true;
      i += 3;
    } else {
      if (value == first) return true;
      ++i;
    }
  }
  return false;
}

std::optional<uint8_t> TryReadKeyFromSet(const KeySet& ordinary, const KeySet& extended) {
  for (;;) {
    std::optional<KeyEvent> key = ConsoleWaitKeyEvent();
    if (!key) return std::nullopt;
    bool isExtended = key->character == 0;
    // The remap comes before the set test, so a set that holds Enter refuses another key sharing
    // its code unless it also lists KeyOtherEnter.
    uint8_t value = RemapControl(isExtended ? key->scan : key->character, key->scan);
    if (KeySetAccepts(isExtended ? extended : ordinary, value)) return value;
    if (consoleSettings.beepOnRefusal) ConsoleBell();
  }
}

uint8_t ReadKeyFromSet(const KeySet& ordinary, const KeySet& extended, CallSite where) {
  std::optional<uint8_t> value = TryReadKeyFromSet(ordinary, extended);
  // The dereference below relies on Fail not returning.
  if (!value) Fail(ErrorReadPastEnd, where);
  return *value;
}

void ScreenWrite(std::string_view text) {
  text = text.substr(0, std::min(text.size(), TextCapacity));
  if (text.empty()) return;
  // The offset after the text may reach 3998 but not pass it, so the screen's last cell stays
  // unwritten and the cursor has a place on the screen.
  int offset = ScrollToFit(CursorOffset(), static_cast<int>(text.size()), LastCellOffset);
  offset = StoreText(text, offset);
  SetCursor(offset / RowBytes, offset % RowBytes / CellBytes);
}

void ScreenWriteLine(std::string_view text) {
  text = text.substr(0, std::min(text.size(), TextCapacity));
  int offset = ScrollToFit(CursorOffset(), static_cast<int>(text.size()), LastRowOffset);
  offset = StoreText(text, offset);
  int row = offset / RowBytes;
  // A text that ends exactly at a row's end, such as 80 characters from column 0, already gives
  // the next row's offset, so only a partly filled row adds one.
  if (offset % RowBytes != 0) ++row;
  SetCursor(row, 0);
}

std::string TextAfterLast(std::string_view text, char ch) {
  size_t position = text.rfind(ch);
  if (position == std::string_view::npos) return std::string(text);
  return std::string(text.substr(position + 1));
}

uint16_t CharPosFrom(std::string_view text, char ch, uint8_t start) {
  if (text.empty() || start > text.size()) return 0;
  // `start` counts from 1, and 0 is taken as 1. For "a.b.c", '.' and start 3, the search begins at
  // index 2, finds index 3 and returns 4.
  size_t from = start > 0 ? start - 1 : 0;
  size_t position = text.find(ch, from);
  return position == std::string_view::npos ? 0 : static_cast<uint16_t>(position + 1);
}
