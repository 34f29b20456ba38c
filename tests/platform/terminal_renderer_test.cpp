// The diff renderer's output played on a model terminal must show exactly the virtual screen.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/diff_renderer.h"
#include "platform/screen_glyphs.h"

namespace {

// A glyph's UTF-8 bytes packed into one number (at most four bytes).
uint32_t Packed(std::string_view glyph) {
  uint32_t packed = 0;
  for (char byte : glyph) packed = packed << 8 | static_cast<unsigned char>(byte);
  return packed;
}

// A small VT100-like terminal: the few controls the renderer may send, anything else is a fault.
// Writing the last column leaves the cursor there with a wrap pending, as xterm does.
class ModelTerminal {
 public:
  ModelTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), glyph_(static_cast<size_t>(rows * columns), Packed("#")),
        attribute_(static_cast<size_t>(rows * columns), -1), bottom_(rows - 1) {}

  void Feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
      unsigned char byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b) {
        i = Escape(bytes, i);
      } else if (byte == '\n') {
        LineFeed();
        wrapPending_ = false;
        ++i;
      } else if (byte < 0x20 || byte == 0x7f) {
        faults.push_back("control byte " + std::to_string(byte));
        ++i;
      } else {
        size_t size = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        Print(Packed(bytes.substr(i, size)));
        i += size;
      }
    }
  }

  uint32_t Glyph(int row, int column) const { return glyph_[Index(row, column)]; }
  int Attribute(int row, int column) const { return attribute_[Index(row, column)]; }
  int row = 0, column = 0;
  bool wrapPending_ = false;
  std::vector<std::string> faults;

 private:
  size_t Index(int r, int c) const { return static_cast<size_t>(r * columns_ + c); }

  size_t Escape(std::string_view bytes, size_t start) {
    if (start + 1 >= bytes.size() || bytes[start + 1] != '[') {
      faults.push_back("escape without CSI");
      return start + 1;
    }
    std::vector<int> numbers;
    int value = -1;
    size_t i = start + 2;
    for (; i < bytes.size(); ++i) {
      char c = bytes[i];
      if (c >= '0' && c <= '9') value = (value < 0 ? 0 : value * 10) + (c - '0');
      else if (c == ';') { numbers.push_back(value); value = -1; }
      else break;
    }
    numbers.push_back(value);
    if (i == bytes.size()) {
      faults.push_back("unfinished CSI");
      return i;
    }
    auto number = [&](size_t n, int otherwise) { return n < numbers.size() && numbers[n] >= 0 ? numbers[n] : otherwise; };
    switch (bytes[i]) {
      case 'H':
        row = std::min(number(0, 1), rows_) - 1;
        column = std::min(number(1, 1), columns_) - 1;
        wrapPending_ = false;
        break;
      case 'J':
        if (number(0, 0) != 2) faults.push_back("partial erase");
        for (auto& g : glyph_) g = Packed(" ");
        for (auto& a : attribute_) a = sgr_;
        break;
      case 'r':
        top_ = number(0, 1) - 1;
        bottom_ = number(1, rows_) - 1;
        row = column = 0;
        wrapPending_ = false;
        break;
      case 'm':
        for (size_t n = 0; n < numbers.size(); ++n) Rendition(number(n, 0));
        break;
      default:
        faults.push_back(std::string("unexpected CSI final ") + bytes[i]);
    }
    return i + 1;
  }

  // Back from ANSI to PC colours; -1 while any part is the terminal's default.
  void Rendition(int code) {
    static const int pcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (code == 0) { foreground_ = background_ = -1; blink_ = false; }
    else if (code >= 30 && code <= 37) foreground_ = pcColour[code - 30];
    else if (code >= 90 && code <= 97) foreground_ = pcColour[code - 90] + 8;
    else if (code >= 40 && code <= 47) background_ = pcColour[code - 40];
    else if (code == 5) blink_ = true;
    else faults.push_back("rendition " + std::to_string(code));
    sgr_ = foreground_ < 0 || background_ < 0 ? -1 : foreground_ | background_ << 4 | (blink_ ? 0x80 : 0);
  }

  void LineFeed() {
    if (row == bottom_) {
      for (int r = top_; r < bottom_; ++r)
        for (int c = 0; c < columns_; ++c) {
          glyph_[Index(r, c)] = glyph_[Index(r + 1, c)];
          attribute_[Index(r, c)] = attribute_[Index(r + 1, c)];
        }
      for (int c = 0; c < columns_; ++c) {
        glyph_[Index(bottom_, c)] = Packed(" ");
        attribute_[Index(bottom_, c)] = sgr_;
      }
    } else if (row < rows_ - 1) {
      ++row;
    }
  }

  void Print(uint32_t glyph) {
    if (wrapPending_) {
      column = 0;
      LineFeed();
      wrapPending_ = false;
    }
    glyph_[Index(row, column)] = glyph;
    attribute_[Index(row, column)] = sgr_;
    if (column == columns_ - 1) wrapPending_ = true;
    else ++column;
  }

  int rows_, columns_;
  std::vector<uint32_t> glyph_;
  std::vector<int> attribute_;
  int top_ = 0, bottom_;
  int foreground_ = -1, background_ = -1, sgr_ = -1;
  bool blink_ = false;
};

VirtualScreen Blank() {
  VirtualScreen blank{};
  for (auto& row : blank.cell)
    for (auto& cell : row) cell = {' ', 7};
  return blank;
}

void ScrollUp(VirtualScreen& s, int lines) {
  lines = std::min(lines, ScreenRows);
  if (lines < ScreenRows)
    std::memmove(&s.cell[0][0], &s.cell[lines][0], sizeof(ScreenCell) * ScreenColumns * (ScreenRows - lines));
  for (int row = ScreenRows - lines; row < ScreenRows; ++row)
    for (auto& cell : s.cell[row]) cell = {' ', 7};
}

// The model shows `want` in its top-left 80 x 25 (as much as it has room for), blanks beside
// and below it, and the cursor (where the terminal puts a cursor outside its room).
void ExpectShows(const ModelTerminal& terminal, const VirtualScreen& want, int rows, int columns, int step) {
  ASSERT_TRUE(terminal.faults.empty()) << "step " << step << ": " << terminal.faults.front();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      if (r < ScreenRows && c < ScreenColumns) {
        const ScreenCell& cell = want.cell[r][c];
        ASSERT_EQ(terminal.Glyph(r, c), Packed(CellGlyph(static_cast<uint8_t>(cell.character)))) << "step " << step << " at " << r << "," << c;
        ASSERT_EQ(terminal.Attribute(r, c), cell.attribute) << "step " << step << " at " << r << "," << c;
      } else {
        ASSERT_EQ(terminal.Glyph(r, c), Packed(" ")) << "outside the screen, step " << step << " at " << r << "," << c;
      }
    }
  ASSERT_FALSE(terminal.wrapPending_) << "step " << step;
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
  const TerminalShape shapes[] = {{25, 80, true}, {25, 80, false}, {30, 100, true},
                                  {30, 100, false}, {24, 80, false}, {20, 60, false}};
  for (const TerminalShape& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.columns) + "x" + std::to_string(shape.rows) + (shape.useScroll ? " scroll" : ""));
    std::mt19937 random(20261222);
    ModelTerminal terminal(shape.rows, shape.columns);
    ShownScreen state{};
    state.visibleRows = shape.rows;
    state.visibleColumns = shape.columns;
    VirtualScreen want = Blank();
    for (int step = 0; step < 400; ++step) {
      int scrolled = 0;
      int kind = static_cast<int>(random() % 10);
      if (kind < 5) {
        int count = 1 + static_cast<int>(random() % 30);
        for (int n = 0; n < count; ++n) {
          int r = static_cast<int>(random() % ScreenRows), c = static_cast<int>(random() % ScreenColumns);
          int pick = static_cast<int>(random() % 10);
          char character = pick < 7 ? static_cast<char>(' ' + random() % 95) : static_cast<char>(random() % 256);
          uint8_t attribute = random() % 4 == 0 ? static_cast<uint8_t>(random() % 256) : 7;
          want.cell[r][c] = {character, attribute};
        }
      } else if (kind < 8) {
        // Lines written at the bottom and scrolled up, several between two frames at times.
        int times = 1 + static_cast<int>(random() % 3);
        for (int t = 0; t < times; ++t) {
          int lines = random() % 20 == 0 ? 25 + static_cast<int>(random() % 3) : 1 + static_cast<int>(random() % 3);
          ScrollUp(want, lines);
          scrolled += lines;
          for (int c = 0; c < static_cast<int>(random() % 81); ++c) want.cell[24][c] = {static_cast<char>('a' + c % 26), 7};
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
      if (HasFatalFailure()) return;
    }
  }
}

TEST(DiffRenderer, WritesOnlyWhatChanged) {
  ShownScreen state{};
  VirtualScreen want = Blank();
  std::string out;
  RenderScreen(state, want, 0, true, out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "the first frame clears the terminal";

  out.clear();
  RenderScreen(state, want, 0, true, out);
  EXPECT_EQ(out, "") << "an unchanged screen costs nothing";

  want.cell[10][40] = {'x', 7};
  want.cursorRow = 10;
  want.cursorColumn = 41;
  out.clear();
  RenderScreen(state, want, 0, true, out);
  EXPECT_EQ(out, "\x1b[11;41Hx") << "one cell: a move and the glyph; colours kept, the cursor already after it";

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
  for (int r = 0; r < ScreenRows; ++r)
    for (int c = 0; c < 60; ++c) want.cell[r][c] = {static_cast<char>('A' + (r + c) % 26), 7};
  std::string out;
  RenderScreen(state, want, 0, true, out);
  size_t fullFrame = out.size();

  ScrollUp(want, 1);
  for (int c = 0; c < 10; ++c) want.cell[24][c] = {'z', 7};
  out.clear();
  RenderScreen(state, want, 1, true, out);
  EXPECT_LT(out.size() * 5, fullFrame) << "one scrolled line should cost about one row";
}

TEST(DiffRenderer, AttributesAsColours) {
  EXPECT_EQ(AttributeSgr(0x07), "\x1b[0;37;40m");  // light grey on black
  EXPECT_EQ(AttributeSgr(0x1E), "\x1b[0;93;44m");  // yellow on blue
  EXPECT_EQ(AttributeSgr(0xC1), "\x1b[0;34;41;5m"); // blinking blue on red
}

TEST(ScreenGlyphs, PcCharacterSet) {
  struct { uint8_t byte; const char* glyph; } cases[] = {
      {'A', "A"}, {' ', " "}, {'~', "~"}, {0x00, " "}, {0xFF, " "}, {0x07, "\u2022"}, {0x1B, "\u2190"},
      {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0xB3, "\u2502"}, {0xC4, "\u2500"}, {0xDB, "\u2588"},
      {0xE1, "\u00DF"}, {0xE3, "\u03C0"}, {0xFE, "\u25A0"},
  };
  for (const auto& c : cases) EXPECT_EQ(CellGlyph(c.byte), c.glyph) << static_cast<int>(c.byte);
  // No byte reaches the terminal as a control character.
  for (int byte = 0; byte < 256; ++byte) {
    std::string_view glyph = CellGlyph(static_cast<uint8_t>(byte));
    ASSERT_FALSE(glyph.empty());
    unsigned char lead = static_cast<unsigned char>(glyph[0]);
    EXPECT_TRUE(lead >= 0x20 && lead != 0x7F) << byte;
    if (lead == 0xC2) {
      EXPECT_GE(static_cast<unsigned char>(glyph[1]), 0xA0) << "C1 control for " << byte;
    }
  }
}

}  // namespace
