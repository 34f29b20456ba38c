// The progress number: same screen as a full rewrite, a fraction of the cell writes.
#include "queries/progress_number.h"

#include "platform/console.h"

void BeginProgressNumber(ProgressNumber& progress) {
  progress.row = CursorRow();
  progress.column = CursorColumn();
  progress.length = 0;
}

void ShowProgressNumber(ProgressNumber& progress, int64_t n) {
  char digits[24];
  int length = 0;
  uint64_t rest = static_cast<uint64_t>(n);
  do {
    digits[sizeof digits - 1 - length++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  const char* text = digits + sizeof digits - length;
  // The cursor stands after the number; a number of the same length that stays inside its
  // row changes only cells, so the cursor need not move.
  if (length == progress.length && progress.column + length < ScreenColumns) {
    for (int i = 0; i < length; ++i) {
      if (text[i] != progress.shown[i]) {
        ScreenPutCell(progress.row, progress.column + i, text[i]);
        progress.shown[i] = text[i];
      }
    }
  } else {
    SetCursor(progress.row, progress.column);
    ConsoleWrite(std::string_view(text, static_cast<size_t>(length)));
    for (int i = 0; i < length; ++i) progress.shown[i] = text[i];
    progress.length = length;
  }
  ConsoleFlush();
}
