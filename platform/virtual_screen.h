#pragma once
// The single truth of what the screen shows: 80 x 25 cells and a cursor.
#include <cstdint>

#include "platform/console.h"

struct ScreenCell {
  char character;
  uint8_t attribute;
};

struct VirtualScreen {
  ScreenCell cell[ScreenRows][ScreenColumns];
  int cursorRow;
  int cursorColumn;
};

extern VirtualScreen screen;

// Blank cells with attribute 7, cursor at row 0, column 0 (the text mode's cleared screen).
void ClearVirtualScreen();
