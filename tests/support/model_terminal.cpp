/*
 * Plays a byte stream onto a grid of cells. Feed walks the bytes, Escape and
 * OperatingSystemCommand each consume one sequence and return the index after it, and Print and
 * LineFeed change the cells. Glyphs and colours sit in two parallel arrays addressed by Index; a
 * cell printed or erased takes the current colours from sgr_, which Rendition recomputes. Cursor,
 * colours and scroll region last from one Feed to the next, but a half-read sequence does not, so
 * each sequence or glyph has to arrive whole in one call.
 */
#include "tests/support/model_terminal.h"

#include <algorithm>

uint32_t PackedGlyph(std::string_view glyph) {
  uint32_t packed = 0;
  // The cast keeps a byte from 0x80 up from being sign-extended over the bytes already packed. C3
  // A9 gives 0xC3A9, while an ASCII glyph packs to its own code, which RowText relies on.
  for (char byte : glyph) packed = packed << 8 | static_cast<unsigned char>(byte);
  return packed;
}

// Cells start as '#', so one that was never printed or erased differs from a blank. The scroll
// region starts as the whole screen.
ModelTerminal::ModelTerminal(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      glyph_(static_cast<size_t>(rows * columns), PackedGlyph("#")),
      attribute_(static_cast<size_t>(rows * columns), -1),
      bottom_(rows - 1) {}

void ModelTerminal::Feed(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1b) {
      i = Escape(bytes, i);
    } else if (byte == '\n') {
      // The column stays as it is; a carriage return is not known here and counts as a fault
      // below.
      LineFeed();
      wrapPending = false;
      ++i;
    } else if (byte == '\a') {
      ++bells;
      ++i;
    } else if (byte == 0x18) {  // CAN: cancels a sequence; nothing was half-written here
      ++i;
    } else if (byte < 0x20 || byte == 0x7f) {
      faults.push_back("control byte " + std::to_string(byte));
      ++i;
    } else {
      // The lead byte alone gives the glyph's length: 0xE2 is below 0xF0, so three bytes.
      size_t size = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      Print(PackedGlyph(bytes.substr(i, size)));
      i += size;
    }
  }
}

std::string ModelTerminal::RowText(int r) const {
  std::string text;
  for (int c = 0; c < columns_; ++c) {
    uint32_t glyph = Glyph(r, c);
    text.push_back(glyph < 0x80 ? static_cast<char>(glyph) : '?');
  }
  // In a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// ESC ] Ps ; text, ended by BEL or ESC backslash.
size_t ModelTerminal::OperatingSystemCommand(std::string_view bytes, size_t start) {
  size_t i = start + 2;
  size_t end = i;
  while (end < bytes.size() && bytes[end] != '\a' && bytes[end] != 0x1b) ++end;
  if (end == bytes.size()) {
    faults.push_back("unfinished OSC");
    return end;
  }
  const std::string_view body = bytes.substr(i, end - i);
  if (body.starts_with("0;") || body.starts_with("2;"))
    title = std::string(body.substr(2));
  else
    faults.push_back("unexpected OSC " + std::string(body));
  if (bytes[end] == '\a') return end + 1;
  if (end + 1 < bytes.size() && bytes[end + 1] == '\\') return end + 2;
  faults.push_back("OSC ended by a lone ESC");
  // Just the ESC is consumed; the byte after it is played as ordinary input.
  return end + 1;
}

size_t ModelTerminal::Escape(std::string_view bytes, size_t start) {
  if (start + 1 < bytes.size() && bytes[start + 1] == ']') return OperatingSystemCommand(bytes, start);
  if (start + 1 >= bytes.size() || bytes[start + 1] != '[') {
    faults.push_back("escape without CSI");
    return start + 1;
  }
  size_t i = start + 2;
  bool privateMode = i < bytes.size() && bytes[i] == '?';
  if (privateMode) ++i;
  std::vector<int> numbers;
  // -1 marks a parameter left out, so that number() can put in the default of the command. ESC [ ;
  // 5 H gives {-1, 5}: row 1 by default and column 5, stored from zero as 0 and 4.
  int value = -1;
  for (; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c >= '0' && c <= '9')
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    else if (c == ';') {
      numbers.push_back(value);
      value = -1;
    } else
      break;
  }
  // The last parameter has no semicolon after it. This also leaves the list with at least one
  // entry, so a bare ESC [ m still runs Rendition(0).
  numbers.push_back(value);
  if (i == bytes.size()) {
    faults.push_back("unfinished CSI");
    return i;
  }
  auto number = [&](size_t n, int otherwise) {
    return n < numbers.size() && numbers[n] >= 0 ? numbers[n] : otherwise;
  };
  char final = bytes[i];
  if (privateMode) {
    if (number(0, 0) == 1049 && (final == 'h' || final == 'l')) {
      alternateScreen = final == 'h';
      // Leaving the alternate screen only changes the flag; the cells stay as they are.
      if (alternateScreen) Clear();
    } else {
      faults.push_back(std::string("unexpected private mode ") + final);
    }
    return i + 1;
  }
  switch (final) {
    case 'H':
      row = std::min(number(0, 1), rows_) - 1;
      column = std::min(number(1, 1), columns_) - 1;
      wrapPending = false;
      break;
    case 'J':
      if (number(0, 0) != 2) faults.push_back("partial erase");
      Clear();
      break;
    case 'K': {  // erase in line: 0 to its end, 2 all of it
      const int mode = number(0, 0);
      if (mode != 0 && mode != 2) faults.push_back("erase to the line's start");
      // The cursor and a pending wrap are left alone.
      for (int c = mode == 2 ? 0 : column; c < columns_; ++c) {
        glyph_[Index(row, c)] = PackedGlyph(" ");
        attribute_[Index(row, c)] = sgr_;
      }
      break;
    }
    case 't':
      if (number(0, 0) == 22 && number(1, 0) == 0) {
        titleStack.push_back(title);
      } else if (number(0, 0) == 23 && number(1, 0) == 0) {
        if (titleStack.empty())
          faults.push_back("title popped from an empty stack");
        else {
          title = titleStack.back();
          titleStack.pop_back();
        }
      } else {
        faults.push_back("unexpected window operation");
      }
      break;
    case 'r':
      // The region is kept from zero with both ends included: 2;24 becomes rows 1 to 23.
      top_ = number(0, 1) - 1;
      bottom_ = number(1, rows_) - 1;
      row = column = 0;
      wrapPending = false;
      break;
    case 'm':
      for (size_t n = 0; n < numbers.size(); ++n) Rendition(number(n, 0));
      break;
    default: faults.push_back(std::string("unexpected CSI final ") + final);
  }
  return i + 1;
}

void ModelTerminal::Clear() {
  for (auto& g : glyph_) g = PackedGlyph(" ");
  for (auto& a : attribute_) a = sgr_;
}

// Back from ANSI to PC colours; -1 while any part is the terminal's default.
void ModelTerminal::Rendition(int code) {
  // ANSI and PC colours swap the red and blue bits: ANSI 1 is PC 4, and ANSI 4 is PC 1.
  static const int pcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (code == 0) {
    foreground_ = background_ = -1;
    blink_ = false;
  } else if (code >= 30 && code <= 37)
    foreground_ = pcColour[code - 30];
  else if (code >= 90 && code <= 97)
    foreground_ = pcColour[code - 90] + 8;
  else if (code >= 40 && code <= 47)
    background_ = pcColour[code - 40];
  else if (code == 5)
    blink_ = true;
  else
    faults.push_back("rendition " + std::to_string(code));
  // Codes 93 and 44 give 14 and 1, so 14 | 1 << 4 = 30, or 158 with blink.
  sgr_ = foreground_ < 0 || background_ < 0 ? -1 : foreground_ | background_ << 4 | (blink_ ? 0x80 : 0);
}

void ModelTerminal::LineFeed() {
  if (row == bottom_) {
    // Going from the top down reads each row before it is overwritten. Rows outside the region do
    // not move, and the cursor stays on bottom_.
    for (int r = top_; r < bottom_; ++r)
      for (int c = 0; c < columns_; ++c) {
        glyph_[Index(r, c)] = glyph_[Index(r + 1, c)];
        attribute_[Index(r, c)] = attribute_[Index(r + 1, c)];
      }
    for (int c = 0; c < columns_; ++c) {
      glyph_[Index(bottom_, c)] = PackedGlyph(" ");
      attribute_[Index(bottom_, c)] = sgr_;
    }
  } else if (row < rows_ - 1) {
    ++row;
  }
}

void ModelTerminal::Print(uint32_t glyph) {
  // The wrap waits for the next glyph, so filling the last cell of the bottom row does not scroll
  // by itself.
  if (wrapPending) {
    column = 0;
    LineFeed();
    wrapPending = false;
  }
  glyph_[Index(row, column)] = glyph;
  attribute_[Index(row, column)] = sgr_;
  if (column == columns_ - 1)
    wrapPending = true;
  else
    ++column;
}
