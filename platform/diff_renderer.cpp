// The diff renderer: compares what the terminal shows with the virtual screen row by row and
// writes only the changed runs, each after one absolute cursor move.
#include "platform/diff_renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/screen_glyphs.h"

namespace {

// Unchanged cells between two changes that are cheaper to rewrite than a cursor move.
constexpr int MergeGap = 4;

// PC colour numbers (blue = 1, red = 4) to ANSI ones (red = 1, blue = 4).
constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int value) {
  char digits[12];
  int size = 0;
  do {
    digits[size++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (size > 0) out.push_back(digits[--size]);
}

void MoveCursor(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out.push_back(';');
  AppendNumber(out, column + 1);
  out.push_back('H');
}

bool SameCell(const ScreenCell& a, const ScreenCell& b) {
  return a.character == b.character && a.attribute == b.attribute;
}

// Moves the shown rows up as the terminal's scroll will; the rows brought in are unknown.
void ScrollShown(ShownScreen& state, int lines, std::string& out) {
  out += "\x1b[1;25r\x1b[25;1H";
  out.append(static_cast<size_t>(lines), '\n');
  out += "\x1b[r";
  std::memmove(&state.shown.cell[0][0], &state.shown.cell[lines][0],
               sizeof(ScreenCell) * ScreenColumns * static_cast<size_t>(ScreenRows - lines));
  std::memmove(&state.rowKnown[0], &state.rowKnown[lines],
               sizeof(bool) * static_cast<size_t>(ScreenRows - lines));
  for (int row = ScreenRows - lines; row < ScreenRows; ++row) state.rowKnown[row] = false;
}

}  // namespace

std::string AttributeSgr(uint8_t attribute) {
  std::string sgr = "\x1b[0;";
  int foreground = attribute & 0x0F;
  AppendNumber(sgr, (foreground >= 8 ? 90 : 30) + ansiColour[foreground & 7]);
  sgr.push_back(';');
  AppendNumber(sgr, 40 + ansiColour[(attribute >> 4) & 7]);
  if (attribute & 0x80) sgr += ";5";
  sgr.push_back('m');
  return sgr;
}

void RenderScreen(ShownScreen& state, const VirtualScreen& target, int scrolled, bool useScroll,
                  std::string& out) {
  const int visibleRows = std::clamp(state.visibleRows, 0, ScreenRows);
  const int visibleColumns = std::clamp(state.visibleColumns, 0, ScreenColumns);
  // Where the terminal's cursor is (-1: not known).
  int cursorRow = -1, cursorColumn = -1;
  if (!state.valid) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    state.rendition = -1;
    for (bool& known : state.rowKnown) known = false;
    state.valid = true;
  } else if (useScroll && scrolled > 0 && scrolled < ScreenRows) {
    ScrollShown(state, scrolled, out);
  } else if (state.shown.cursorRow < visibleRows && state.shown.cursorColumn < visibleColumns) {
    cursorRow = state.shown.cursorRow;
    cursorColumn = state.shown.cursorColumn;
  }

  for (int row = 0; row < ScreenRows; ++row) {
    const ScreenCell* want = target.cell[row];
    ScreenCell* have = state.shown.cell[row];
    bool known = state.rowKnown[row];
    int column = 0;
    while (column < ScreenColumns) {
      if (known && SameCell(want[column], have[column])) {
        ++column;
        continue;
      }
      // A run from `column` to `end` (exclusive), swallowing short unchanged gaps.
      int end = column + 1;
      for (int gap = 0; end < ScreenColumns;) {
        if (!known || !SameCell(want[end], have[end]))
          gap = 0;
        else if (++gap > MergeGap)
          break;
        ++end;
      }
      while (known && end > column && SameCell(want[end - 1], have[end - 1])) --end;
      int drawEnd = row < visibleRows ? std::min(end, visibleColumns) : column;
      if (column < drawEnd) {
        if (cursorRow != row || cursorColumn != column) MoveCursor(out, row, column);
        for (int at = column; at < drawEnd; ++at) {
          if (want[at].attribute != state.rendition) {
            state.rendition = want[at].attribute;
            out += AttributeSgr(want[at].attribute);
          }
          out += CellGlyph(static_cast<uint8_t>(want[at].character));
        }
        cursorRow = row;
        // After the last column the terminal may wrap or hold the cursor: not known.
        cursorColumn = drawEnd < visibleColumns ? drawEnd : -1;
      }
      // Cells the terminal has no room for count as shown: a larger terminal is drawn afresh.
      for (; column < end; ++column) have[column] = want[column];
    }
    state.rowKnown[row] = true;
  }

  if (cursorRow != target.cursorRow || cursorColumn != target.cursorColumn)
    MoveCursor(out, target.cursorRow, target.cursorColumn);
  state.shown.cursorRow = target.cursorRow;
  state.shown.cursorColumn = target.cursorColumn;
}
