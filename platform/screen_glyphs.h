#pragma once
// How a screen cell's character byte looks on a UTF-8 terminal.
#include <cstdint>
#include <string_view>

// The UTF-8 text of the code page 437 glyph of `character` (0 and 255 show as blanks, control
// codes as their PC symbols), so no cell byte ever reaches the terminal as a control. O(1).
std::string_view CellGlyph(uint8_t character);
