#pragma once
// A small VT100-like terminal for tests: it plays the bytes the terminal back end sends and
// shows the cells. Only the controls the back end may send are known; anything else is noted
// as a fault. Writing the last column leaves the cursor there with a wrap pending, as xterm.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A glyph's UTF-8 bytes packed into one number (at most four bytes).
uint32_t PackedGlyph(std::string_view glyph);

class ModelTerminal {
 public:
  ModelTerminal(int rows, int columns);

  void Feed(std::string_view bytes);

  uint32_t Glyph(int row, int column) const { return glyph_[Index(row, column)]; }
  // The PC attribute of the cell's colours, -1 where the terminal's default colours are used.
  int Attribute(int row, int column) const { return attribute_[Index(row, column)]; }
  // The row as text: ASCII glyphs as they are, any other glyph as '?'; trailing blanks cut.
  std::string RowText(int row) const;

  int row = 0, column = 0;
  bool wrapPending = false;
  bool alternateScreen = false;
  int bells = 0;
  // The window title (OSC 0 and 2 set it) and xterm's title stack (CSI 22;0t pushes the
  // title, CSI 23;0t pops it back).
  std::string title = "the user's title";
  std::vector<std::string> titleStack;
  std::vector<std::string> faults;

 private:
  size_t Index(int r, int c) const { return static_cast<size_t>(r) * columns_ + c; }
  size_t Escape(std::string_view bytes, size_t start);
  size_t OperatingSystemCommand(std::string_view bytes, size_t start);
  void Rendition(int code);
  void LineFeed();
  void Print(uint32_t glyph);
  void Clear();

  int rows_, columns_;
  std::vector<uint32_t> glyph_;
  std::vector<int> attribute_;
  int top_ = 0, bottom_;
  int foreground_ = -1, background_ = -1, sgr_ = -1;
  bool blink_ = false;
};
