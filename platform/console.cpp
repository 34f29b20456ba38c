// The console text stream and keyboard over the one virtual screen. Every change of the
// screen is reported to the active back end, which decides when it is shown.
#include "platform/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/console_backend.h"
#include "platform/key_codes.h"
#include "platform/number_fields.h"
#include "platform/runtime_error.h"
#include "platform/virtual_screen.h"

namespace {

constexpr uint8_t TextAttribute = 7;

void CursorMovedEvent() {
  if (ConsoleBackend* backend = ActiveBackend()) backend->CursorMoved();
}

// The cell is stored before the event, so a back end that reads the screen finds the new
// character.
void StoreCell(int row, int column, char character) {
  screen.cell[row][column] = {character, TextAttribute};
  if (ConsoleBackend* backend = ActiveBackend()) backend->CellWritten(row, column);
}

// One row down, scrolling at the bottom; the caller reports the cursor move.
void LineFeed() {
  if (screen.cursorRow >= ScreenRows - 1) {
    screen.cursorRow = ScreenRows - 1;
    ScreenScrollUp(1);
  } else {
    ++screen.cursorRow;
  }
}

// Acts on one character and reports the cursor once, after any wrap and scroll are done. LF keeps
// the column, and BS moves without erasing and stops at column 0.
void PutCharacter(char character) {
  switch (character) {
    case '\r': screen.cursorColumn = 0; break;
    case '\n': LineFeed(); break;
    case '\b':
      if (screen.cursorColumn > 0) --screen.cursorColumn;
      break;
    // The cursor has not moved, so no cursor event follows.
    case '\a': ConsoleBell(); return;
    default:
      StoreCell(screen.cursorRow, screen.cursorColumn, character);
      // The wrap happens at once, so the cursor never rests at column 80. A character stored at
      // row 24, column 79 reports the wrap of row 24, then scrolls, and the cursor ends at row 24,
      // column 0.
      if (++screen.cursorColumn >= ScreenColumns) {
        if (ConsoleBackend* backend = ActiveBackend()) backend->TextWrapped(screen.cursorRow);
        screen.cursorColumn = 0;
        LineFeed();
      }
      break;
  }
  CursorMovedEvent();
}

}  // namespace

void ConsoleWrite(std::string_view text) {
  for (char character : text) PutCharacter(character);
}

void ConsoleWriteInt(int64_t value, int width) {
  char text[FieldCapacity];
  ConsoleWrite(IntegerField(value, width, text));
}

void ConsoleWriteReal(double value, int width, int decimals) {
  ConsoleWrite(RealField(value, width, decimals));
}

void ConsoleWriteLineEnd() { ConsoleWrite("\r\n"); }

void ConsoleWriteLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWriteLineEnd();
}

void ConsoleBell() {
  if (ConsoleBackend* backend = ActiveBackend()) backend->Bell();
}

std::optional<KeyEvent> ConsoleWaitKeyEvent() {
  ConsoleBackend* backend = ActiveBackend();
  if (backend == nullptr) return std::nullopt;
  // Whatever was written so far, such as a prompt, has to be shown before the wait begins.
  backend->Flush(true);
  return backend->WaitKey();
}

KeyEvent ConsoleReadKeyEvent(CallSite where) {
  std::optional<KeyEvent> key = ConsoleWaitKeyEvent();
  if (!key) Fail(ErrorReadPastEnd, where);
  return *key;
}

uint8_t ConsoleReadKey(CallSite where) { return ConsoleReadKeyEvent(where).character; }

// Unlike the waiting read this does not flush, so long work that polls must call ConsoleFlush
// itself to have its output shown.
std::optional<KeyEvent> ConsolePollKey() {
  ConsoleBackend* backend = ActiveBackend();
  if (backend == nullptr) return std::nullopt;
  return backend->PollKey();
}

namespace {

// Both line readers end here; endEmptyLine decides only whether an empty line still moves the
// cursor to a new row.
std::string ReadLine(size_t capacity, bool endEmptyLine, CallSite where) {
  capacity = std::min<size_t>(capacity, 255);
  std::string line;
  for (;;) {
    std::optional<KeyEvent> key = ConsoleWaitKeyEvent();
    if (!key) {
      // A last line without its line end still counts; nothing typed at all is a read
      // past the end of the input.
      if (line.empty()) Fail(ErrorReadPastEnd, where);
      break;
    }
    // The scan code is compared too, so another key that yields the same character does not end
    // the line.
    if (key->character == KeyEnter && key->scan == ScanEnter) break;
    if (key->character == KeyBackspace && key->scan == ScanBackspace) {
      // With nothing typed, Backspace does nothing, so it cannot eat into the prompt.
      if (!line.empty()) {
        line.pop_back();
        ConsoleWrite("\b \b");
      }
      continue;
    }
    unsigned char character = key->character;
    bool tab = character == KeyTab && key->scan == ScanTab;
    if (!tab && (character < 32 || character == 127)) continue;  // extended and control keys
    // Enter and Backspace were handled above, so a full line can still be ended or shortened.
    if (line.size() >= capacity) {
      ConsoleBell();
      continue;
    }
    // The line keeps the Tab itself, whatever the echo shows.
    line.push_back(static_cast<char>(character));
    PutCharacter(tab ? ' ' : static_cast<char>(character));  // a Tab is echoed as one blank
  }
  if (endEmptyLine || !line.empty()) ConsoleWriteLineEnd();
  return line;
}

}  // namespace

std::string ConsoleReadLine(size_t capacity, CallSite where) { return ReadLine(capacity, true, where); }

std::string ConsoleReadLineKeepingEmpty(size_t capacity, CallSite where) {
  return ReadLine(capacity, false, where);
}

int CursorRow() { return screen.cursorRow; }
int CursorColumn() { return screen.cursorColumn; }

// Positions outside the screen are pulled to the nearest edge: (30, 90) becomes row 24, column 79.
void SetCursor(int row, int column) {
  screen.cursorRow = std::clamp(row, 0, ScreenRows - 1);
  screen.cursorColumn = std::clamp(column, 0, ScreenColumns - 1);
  CursorMovedEvent();
}

void ConsoleFlush() {
  if (ConsoleBackend* backend = ActiveBackend()) backend->Flush(false);
}

void ShowProgress(std::string_view text) {
  if (ConsoleBackend* backend = ActiveBackend()) backend->ShowProgress(text);
}

void ClearProgress() {
  if (ConsoleBackend* backend = ActiveBackend()) backend->ClearProgress();
}

// Stores the character as it is, control codes included, and leaves the cursor alone; a position
// outside the screen is ignored.
void ScreenPutCell(int row, int column, char character) {
  if (row < 0 || row >= ScreenRows || column < 0 || column >= ScreenColumns) return;
  StoreCell(row, column, character);
}

char ScreenCellCharacter(int row, int column) {
  if (row < 0 || row >= ScreenRows || column < 0 || column >= ScreenColumns) return ' ';
  return screen.cell[row][column].character;
}

void ScreenScrollUp(int lines) {
  if (lines <= 0) return;
  lines = std::min(lines, ScreenRows);
  // Sent while the old rows are still in place, so the back end can read those about to be lost.
  if (ConsoleBackend* backend = ActiveBackend()) backend->ScrolledUp(lines);
  if (lines < ScreenRows) {  // the row `lines` exists only then
    // Source and target overlap, hence memmove. For lines = 1, rows 1 to 24 move to rows 0 to 23
    // and only row 24 is blanked below; for 25 nothing moves and every row is blanked.
    std::memmove(&screen.cell[0][0], &screen.cell[lines][0],
                 sizeof(ScreenCell) * ScreenColumns * static_cast<size_t>(ScreenRows - lines));
  }
  for (int row = ScreenRows - lines; row < ScreenRows; ++row)
    for (auto& cell : screen.cell[row]) cell = {' ', TextAttribute};
}
