#pragma once
// The console: one 80 x 25 virtual screen shared by every writer, the text stream with DOS
// console rules, and the keyboard. Which back end shows the screen and delivers keys
// (terminal, stream, scripted) is chosen once at start; see backend.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/call_site.h"

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

// A key as the PC keyboard delivers it: character code (0 for an extended key) and scan code.
struct KeyEvent {
  uint8_t character;
  uint8_t scan;
};

// --- text stream: store at the cursor and advance; wrap after column 79, scroll below row 24;
// CR to column 0, LF one row down, BS one column left, BEL sounds the bell.
void ConsoleWrite(std::string_view text);
// A number right-aligned in `width` columns; width 0 (or a longer number) writes just the digits.
void ConsoleWriteInt(int64_t value, int width = 0);
// A real as C's "%*.*f".
void ConsoleWriteReal(double value, int width, int decimals);
// CR LF.
void ConsoleWriteLineEnd();
// Text, then CR LF.
void ConsoleWriteLine(std::string_view text);
// Sounds the bell (byte 7 on the stream back end).
void ConsoleBell();

// Reads one line with echo and Backspace editing, at most `capacity` characters, line end not
// included; the echo ends the line. End of input is run-time error 100.
// A failure is reported at the caller's place (`where`), as for every read below.
std::string ConsoleReadLine(size_t capacity = 255, CallSite where = CallSite::current());
// As ConsoleReadLine, but an empty line (Enter alone) leaves the cursor where it was, so the
// next line's echo stands on the same line (a number prompt waiting for a number).
std::string ConsoleReadLineKeepingEmpty(size_t capacity = 255, CallSite where = CallSite::current());

// Waits for a key, no echo. End of input is run-time error 100.
KeyEvent ConsoleReadKeyEvent(CallSite where = CallSite::current());
// As ConsoleReadKeyEvent, but gives nothing at end of input (the command menu's read).
std::optional<KeyEvent> ConsoleWaitKeyEvent();
// The plain key read without echo: the character code of the next key (0 for an extended key).
uint8_t ConsoleReadKey(CallSite where = CallSite::current());
// Without waiting: the next key if one is waiting (taken out of the input), else nothing.
std::optional<KeyEvent> ConsolePollKey();

// Cursor, rows and columns counted from 0.
int CursorRow();
int CursorColumn();
void SetCursor(int row, int column);

// Shows what was written (before long work the terminal back end flushes at most every ~40 ms).
void ConsoleFlush();

// A progress line outside the screen (a terminal's row below it or its window title); the
// stream transcript never shows it. Text beyond the terminal's width is cut.
void ShowProgress(std::string_view text);
// Takes the progress line away; the terminal's own title comes back.
void ClearProgress();

// Direct cell access for the screen writers; attribute 7 throughout.
void ScreenPutCell(int row, int column, char character);
char ScreenCellCharacter(int row, int column);
// Scrolls rows 0..24 up by `lines`, bringing in blank rows.
void ScreenScrollUp(int lines);
