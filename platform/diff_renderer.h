#pragma once
// Drawing the virtual screen into the top-left 80 x 25 of a terminal: only what changed.
#include <string>

#include "platform/virtual_screen.h"

// What the terminal shows now, as far as the renderer knows.
struct ShownScreen {
  VirtualScreen shown;        // cells and cursor on the terminal
  bool rowKnown[ScreenRows];  // false: the row is rewritten whole
  bool valid = false;         // false: the terminal is cleared and everything drawn
  int rendition = -1;         // the attribute the terminal's colours are set to, -1 not known
  // The part of the screen the terminal has room for (it may have been made smaller while the
  // program runs): cells outside it are not written, so nothing wraps or scrolls there.
  int visibleRows = ScreenRows;
  int visibleColumns = ScreenColumns;
};

// Appends to `out` the bytes (CSI cursor moves, SGR colours, UTF-8 glyphs) that turn the
// terminal from `state` into `target`, given that the screen scrolled up `scrolled` lines since
// `state` was drawn; with `useScroll` those lines are scrolled on the terminal (rows 1-25 as
// the scrolling region) instead of redrawn. `state` becomes `target`. Nothing is appended when
// nothing changed. O(cells) plus the output.
void RenderScreen(ShownScreen& state, const VirtualScreen& target, int scrolled, bool useScroll,
                  std::string& out);

// The SGR sequence of a PC text attribute (foreground, background, blink).
std::string AttributeSgr(uint8_t attribute);
