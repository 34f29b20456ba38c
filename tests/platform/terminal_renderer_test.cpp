// The diff renderer's output played on a model terminal must show exactly the virtual screen.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/diff_renderer.h"
#include "platform/screen_glyphs.h"
#include "tests/support/model_terminal.h"

namespace {

// Plays the output of RenderScreen on a ModelTerminal and compares glyphs, attributes and cursor
// with the virtual screen it was made from; other tests pin exact byte strings, the cost of a
// scroll, the colour codes and the glyph table. A ShownScreen carries what was last drawn from one
// call to the next, so it belongs to one terminal and its frames must be rendered and fed in
// order. The screen under test is built by Blank, ScrollUp and direct cell writes, and the number
// of scrolled lines is handed to the renderer beside it.
VirtualScreen Blank() {
  VirtualScreen blank{};
  for (auto& row : blank.cell)
    for (auto& cell : row) cell = {' ', 7};
  return blank;
}

void ScrollUp(VirtualScreen& s, int lines) {
  // Callers may ask for more lines than the screen has, such as 27. Unclamped, the row index and
  // the byte count below would leave the array.
  lines = std::min(lines, ScreenRows);
  // Source and destination overlap (24 rows move when one line scrolls), hence memmove. A scroll
  // of the full height has no row left to keep.
  if (lines < ScreenRows)
    std::memmove(&s.cell[0][0], &s.cell[lines][0], sizeof(ScreenCell) * ScreenColumns * (ScreenRows - lines));
  for (int row = ScreenRows - lines; row < ScreenRows; ++row)
    for (auto& cell : s.cell[row]) cell = {' ', 7};
}

// The model shows `want` in its top-left 80 x 25 (as much as it has room for), blanks beside
// and below it, and the cursor (where the terminal puts a cursor outside its room).
void ExpectShows(const ModelTerminal& terminal, const VirtualScreen& want, int rows, int columns, int step) {
  // Faults are checked first, because a sequence the model objected to explains any wrong cell
  // better than the cell itself.
  ASSERT_TRUE(terminal.faults.empty()) << "step " << step << ": " << terminal.faults.front();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // On 60 x 20 only the cells that fit are compared; on 100 x 30 columns 80 to 99 and rows 25
      // to 29 must hold blank glyphs, whatever their attribute.
      if (r < ScreenRows && c < ScreenColumns) {
        const ScreenCell& cell = want.cell[r][c];
        // Glyphs are compared, not bytes, so bytes drawn alike are interchangeable: 0x00, 0xFF and
        // a blank all count as a blank.
        ASSERT_EQ(terminal.Glyph(r, c), PackedGlyph(CellGlyph(static_cast<uint8_t>(cell.character))))
            << "step " << step << " at " << r << "," << c;
        ASSERT_EQ(terminal.Attribute(r, c), cell.attribute) << "step " << step << " at " << r << "," << c;
      } else {
        ASSERT_EQ(terminal.Glyph(r, c), PackedGlyph(" "))
            << "outside the screen, step " << step << " at " << r << "," << c;
      }
    }
  // After a glyph in its last column a terminal stays there and wraps only at the next one. A
  // frame that ended in that state would let the next glyph land a row lower.
  ASSERT_FALSE(terminal.wrapPending) << "step " << step;
  // On 60 x 20 a wanted cursor at row 22, column 70 is expected at row 19, column 59.
  ASSERT_EQ(terminal.row, std::min(want.cursorRow, rows - 1)) << "step " << step;
  ASSERT_EQ(terminal.column, std::min(want.cursorColumn, columns - 1)) << "step " << step;
}

struct TerminalShape {
  int rows, columns;
  bool useScroll;
};

// Random writes, scrolls and cursor moves, each frame rendered as a diff of the one before; on
// terminals of 80 x 25, larger ones, and ones made smaller while the program runs.
TEST(DiffRenderer, ModelTerminalShowsEveryFrame) {
  const TerminalShape shapes[] = {{25, 80, true},   {25, 80, false}, {30, 100, true},
                                  {30, 100, false}, {24, 80, false}, {20, 60, false}};
  for (const TerminalShape& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.columns) + "x" + std::to_string(shape.rows) +
                 (shape.useScroll ? " scroll" : ""));
    // The fixed seed is restarted for each shape and no draw depends on the shape, so every
    // terminal gets the same frames and a failing step can be replayed.
    std::mt19937 random(20261222);
    ModelTerminal terminal(shape.rows, shape.columns);
    ShownScreen state{};
    state.visibleRows = shape.rows;
    state.visibleColumns = shape.columns;
    VirtualScreen want = Blank();
    for (int step = 0; step < 400; ++step) {
      int scrolled = 0;
      // Kinds 0 to 4 write scattered cells, 5 to 7 scroll, 8 fills the last row, and 9 changes
      // nothing but the cursor.
      int kind = static_cast<int>(random() % 10);
      if (kind < 5) {
        int count = 1 + static_cast<int>(random() % 30);
        for (int n = 0; n < count; ++n) {
          int r = static_cast<int>(random() % ScreenRows), c = static_cast<int>(random() % ScreenColumns);
          int pick = static_cast<int>(random() % 10);
          // Seven in ten are printable ASCII, 0x20 to 0x7E; the rest can be any byte, control
          // values included.
          char character =
              pick < 7 ? static_cast<char>(' ' + random() % 95) : static_cast<char>(random() % 256);
          uint8_t attribute = random() % 4 == 0 ? static_cast<uint8_t>(random() % 256) : 7;
          want.cell[r][c] = {character, attribute};
        }
      } else if (kind < 8) {
        // Lines written at the bottom and scrolled up, several between two frames at times.
        int times = 1 + static_cast<int>(random() % 3);
        for (int t = 0; t < times; ++t) {
          // One scroll in twenty is 25 to 27 lines, which leaves nothing of the old screen. The
          // unclamped number is added to scrolled, so the renderer also meets totals above the
          // screen height.
          int lines =
              random() % 20 == 0 ? 25 + static_cast<int>(random() % 3) : 1 + static_cast<int>(random() % 3);
          ScrollUp(want, lines);
          scrolled += lines;
          // The limit is drawn anew before every column. It is at most 80, so c never passes 79.
          for (int c = 0; c < static_cast<int>(random() % 81); ++c)
            want.cell[24][c] = {static_cast<char>('a' + c % 26), 7};
        }
      } else if (kind == 8) {
        // The last row to its very last cell.
        for (int c = 0; c < ScreenColumns; ++c) want.cell[24][c] = {static_cast<char>('0' + c % 10), 7};
      }
      want.cursorRow = static_cast<int>(random() % ScreenRows);
      want.cursorColumn = static_cast<int>(random() % ScreenColumns);
      std::string out;
      RenderScreen(state, want, scrolled, shape.useScroll, out);
      terminal.Feed(out);
      ExpectShows(terminal, want, shape.rows, shape.columns, step);
      // An ASSERT inside ExpectShows returns only from that helper. Going on would diff against a
      // frame already known to be wrong.
      if (HasFatalFailure()) return;
    }
  }
}

TEST(DiffRenderer, WritesOnlyWhatChanged) {
  // All four renders share this state, so each expected string depends on the frames before it.
  ShownScreen state{};
  VirtualScreen want = Blank();
  std::string out;
  RenderScreen(state, want, 0, true, out);
  // rfind from position 0 can match only at the start, which makes it a prefix test. Colours are
  // reset before the erase because many terminals erase with the current background.
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "the first frame clears the terminal";

  out.clear();
  RenderScreen(state, want, 0, true, out);
  EXPECT_EQ(out, "") << "an unchanged screen costs nothing";

  // Terminal positions count from 1, so row 10, column 40 becomes 11;41. Printing the glyph moves
  // the cursor to column 41, where it is wanted, so no second move follows.
  want.cell[10][40] = {'x', 7};
  want.cursorRow = 10;
  want.cursorColumn = 41;
  out.clear();
  RenderScreen(state, want, 0, true, out);
  EXPECT_EQ(out, "\x1b[11;41Hx")
      << "one cell: a move and the glyph; colours kept, the cursor already after it";

  // The cursor already stands at column 41, so no move is due, and both cells share one colour
  // change.
  want.cell[10][41] = {'y', 0x1E};
  want.cell[10][42] = {'z', 0x1E};
  want.cursorColumn = 43;
  out.clear();
  RenderScreen(state, want, 0, true, out);
  EXPECT_EQ(out, "\x1b[0;93;44myz") << "the next cells: only the new colour";
}

TEST(DiffRenderer, ScrollingIsNotARedraw) {
  ShownScreen state{};
  VirtualScreen want = Blank();
  // Each row is the one above shifted by a letter, so without a terminal scroll every filled cell
  // would differ and need writing again.
  for (int r = 0; r < ScreenRows; ++r)
    for (int c = 0; c < 60; ++c) want.cell[r][c] = {static_cast<char>('A' + (r + c) % 26), 7};
  std::string out;
  RenderScreen(state, want, 0, true, out);
  size_t fullFrame = out.size();

  ScrollUp(want, 1);
  for (int c = 0; c < 10; ++c) want.cell[24][c] = {'z', 7};
  out.clear();
  RenderScreen(state, want, 1, true, out);
  // The full frame holds at least 25 * 60 = 1500 glyphs, while this one needs ten new ones besides
  // its control sequences.
  EXPECT_LT(out.size() * 5, fullFrame) << "one scrolled line should cost about one row";
}

TEST(DiffRenderer, AttributesAsColours) {
  EXPECT_EQ(AttributeSgr(0x07), "\x1b[0;37;40m");    // light grey on black
  EXPECT_EQ(AttributeSgr(0x1E), "\x1b[0;93;44m");    // yellow on blue
  // The low four bits are the foreground, the next three the background, the top bit blink. PC and
  // ANSI numbering swap red and blue, so foreground 1 gives 34 and background 4 gives 41.
  EXPECT_EQ(AttributeSgr(0xC1), "\x1b[0;34;41;5m");  // blinking blue on red
}

TEST(ScreenGlyphs, PcCharacterSet) {
  struct {
    uint8_t byte;
    const char* glyph;
  } cases[] = {
      {'A', "A"},       {' ', " "},       {'~', "~"},       {0x00, " "},      {0xFF, " "},
      {0x07, "\u2022"}, {0x1B, "\u2190"}, {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0xB3, "\u2502"},
      {0xC4, "\u2500"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xE3, "\u03C0"}, {0xFE, "\u25A0"},
  };
  for (const auto& c : cases) EXPECT_EQ(CellGlyph(c.byte), c.glyph) << static_cast<int>(c.byte);
  // No byte reaches the terminal as a control character.
  for (int byte = 0; byte < 256; ++byte) {
    std::string_view glyph = CellGlyph(static_cast<uint8_t>(byte));
    // The first byte is read next, so an empty glyph has to stop the test here.
    ASSERT_FALSE(glyph.empty());
    unsigned char lead = static_cast<unsigned char>(glyph[0]);
    EXPECT_TRUE(lead >= 0x20 && lead != 0x7F) << byte;
    // In UTF-8 the lead byte 0xC2 covers U+0080 to U+00BF, and the second byte equals the code
    // point. Values below 0xA0 are the C1 controls, which a terminal may obey.
    if (lead == 0xC2) {
      EXPECT_GE(static_cast<unsigned char>(glyph[1]), 0xA0) << "C1 control for " << byte;
    }
  }
}

}  // namespace
