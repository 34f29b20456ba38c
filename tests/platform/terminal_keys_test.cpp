// The terminal's input bytes decoded into PC key events.
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct KeyCase {
  const char* name;
  std::string bytes;
  int character;
  int scan;
  size_t used;  // bytes the key takes
};

// Complete keys: decoded the same whether or not more bytes may follow.
const KeyCase completeKeys[] = {
    {"letter", "a", 'a', 0x1E, 1},
    {"capital", "Q", 'Q', 0x10, 1},
    {"digit", "7", '7', 0x08, 1},
    {"enter", "\r", 13, 0x1C, 1},
    {"tab", "\t", 9, 0x0F, 1},
    {"delete byte is backspace", "\x7f", 8, 0x0E, 1},
    {"ctrl h is backspace", "\x08", 8, 0x0E, 1},
    {"ctrl c", "\x03", 3, 0, 1},
    {"ctrl z", "\x1a", 26, 0, 1},
    {"only the first key", "ab", 'a', 0x1E, 1},
    {"up", "\x1b[A", 0, 0x48, 3},
    {"down", "\x1b[B", 0, 0x50, 3},
    {"right", "\x1b[C", 0, 0x4D, 3},
    {"left", "\x1b[D", 0, 0x4B, 3},
    {"home", "\x1b[H", 0, 0x47, 3},
    {"end", "\x1b[F", 0, 0x4F, 3},
    {"up in application mode", "\x1bOA", 0, 0x48, 3},
    {"home vt220", "\x1b[1~", 0, 0x47, 4},
    {"insert", "\x1b[2~", 0, 0x52, 4},
    {"delete", "\x1b[3~", 0, 0x53, 4},
    {"end vt220", "\x1b[4~", 0, 0x4F, 4},
    {"page up", "\x1b[5~", 0, 0x49, 4},
    {"page down", "\x1b[6~", 0, 0x51, 4},
    {"f1", "\x1bOP", 0, 0x3B, 3},
    {"f4", "\x1bOS", 0, 0x3E, 3},
    {"f5", "\x1b[15~", 0, 0x3F, 5},
    {"f6", "\x1b[17~", 0, 0x40, 5},
    {"f10", "\x1b[21~", 0, 0x44, 5},
    {"f1 linux console", "\x1b[[A", 0, 0x3B, 4},
    {"f5 linux console", "\x1b[[E", 0, 0x3F, 4},
    {"ctrl up keeps the key", "\x1b[1;5A", 0, 0x48, 6},
    {"shift f1", "\x1b[1;2P", 0, 0x3B, 6},
    {"sequence then key",
     "\x1b[A"
     "x",
     0, 0x48, 3},
    {"unknown tilde key", "\x1b[99~", 0, 0, 5},
    {"unknown final", "\x1b[5n", 0, 0, 4},
    {"private parameters", "\x1b[?5A", 0, 0, 5},
    {"alt letter", "\x1bx", 0, 0x2D, 2},
    {"alt capital",
     "\x1b"
     "A",
     0, 0x1E, 2},
    {"alt digit",
     "\x1b"
     "1",
     0, 0x78, 2},
    {"alt zero",
     "\x1b"
     "0",
     0, 0x81, 2},
    {"alt equals", "\x1b=", 0, 0x83, 2},
    // A doubled Esc must stay an Esc: the first ESC is a key of its own.
    {"esc esc", "\x1b\x1b", 27, 0x01, 1},
    {"esc before a sequence", "\x1b\x1b[A", 27, 0x01, 1},
    {"esc then enter", "\x1b\r", 27, 0x01, 1},
    // A control byte inside a sequence ends it; the byte is kept for the next key.
    {"broken sequence", "\x1b[1\r", 0, 0, 3},
};

TEST(TerminalKeys, CompleteKeys) {
  for (const KeyCase& c : completeKeys) {
    for (bool final : {false, true}) {
      KeyEvent key{0xEE, 0xEE};
      size_t used = DecodeTerminalKey(c.bytes, final, key);
      EXPECT_EQ(used, c.used) << c.name;
      EXPECT_EQ(key.character, c.character) << c.name;
      EXPECT_EQ(key.scan, c.scan) << c.name;
    }
  }
}

// Beginnings of sequences: wait for more; when nothing more comes, decode what is there.
const KeyCase unfinishedKeys[] = {
    {"lone esc", "\x1b", 27, 0x01, 1},
    {"esc bracket is alt bracket", "\x1b[", 0, 0x1A, 2},
    {"esc o is alt o", "\x1bO", 0, 0x18, 2},
    {"half a tilde key", "\x1b[1", 0, 0, 3},
    {"half a modified key", "\x1b[1;5", 0, 0, 5},
    {"half a linux f-key", "\x1b[[", 0, 0, 3},
};

TEST(TerminalKeys, UnfinishedSequencesWaitThenDecode) {
  for (const KeyCase& c : unfinishedKeys) {
    KeyEvent key{0xEE, 0xEE};
    EXPECT_EQ(DecodeTerminalKey(c.bytes, false, key), 0u) << c.name;
    EXPECT_EQ(DecodeTerminalKey(c.bytes, true, key), c.used) << c.name;
    EXPECT_EQ(key.character, c.character) << c.name;
    EXPECT_EQ(key.scan, c.scan) << c.name;
  }
}

TEST(TerminalKeys, EndlessParametersAreDroppedAsOneKey) {
  std::string garbage = "\x1b[" + std::string(500, '1');
  KeyEvent key{};
  size_t used = DecodeTerminalKey(garbage, false, key);
  EXPECT_GT(used, 2u);
  EXPECT_LT(used, 64u);
  EXPECT_EQ(key.character, 0);
  EXPECT_EQ(key.scan, 0);
}

// Every byte string decodes without reading past its end and takes at least one byte once
// nothing more can come.
TEST(TerminalKeys, EveryShortInputDecodes) {
  const unsigned char alphabet[] = {0x1b, '[', 'O', '1', ';', '~', 'A', 'P', 0x00, 0x7f, 0xc3, '\r'};
  for (int length = 1; length <= 4; ++length) {
    int combinations = 1;
    for (int i = 0; i < length; ++i) combinations *= 12;
    for (int n = 0; n < combinations; ++n) {
      std::string bytes;
      for (int i = 0, rest = n; i < length; ++i, rest /= 12)
        bytes.push_back(static_cast<char>(alphabet[rest % 12]));
      KeyEvent key{};
      size_t used = DecodeTerminalKey(bytes, true, key);
      ASSERT_GE(used, 1u);
      ASSERT_LE(used, bytes.size());
      size_t waiting = DecodeTerminalKey(bytes, false, key);
      ASSERT_TRUE(waiting == 0 || waiting == used);
    }
  }
}

}  // namespace
