// EscPressed on the terminal back end, keys typed through a pipe: the keyboard buffer is
// drained up to the first Esc, keys after it stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/prompts.h"
#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/terminal_backend.h"
#include "platform/virtual_screen.h"
#include "tests/support/terminal_on_pipe.h"

namespace {

class EscOnTerminal : public TerminalPipeFixture {
 protected:
  // Esc timeout 0: an ESC that ends what has arrived is a lone Esc at once.
  void SetUp() override { Start(0); }
  // Keys typed one after another: each burst reaches the keyboard buffer before the next.
  void TypeKeys(std::initializer_list<std::string_view> bursts) {
    for (std::string_view burst : bursts) {
      Type(burst);
      ConsoleWrite(".");
      ActiveBackend()->Flush(true);
    }
  }
};

TEST_F(EscOnTerminal, LeavesTheKeysAfterTheEsc) {
  TypeKeys({"ab\x1b", "c"});
  EXPECT_TRUE(EscPressed());
  std::optional<KeyEvent> next = ConsolePollKey();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->character, 'c');
  EXPECT_FALSE(ConsolePollKey().has_value());
}

TEST_F(EscOnTerminal, WithoutEscDrainsEverything) {
  TypeKeys({"a", "b"});
  EXPECT_FALSE(EscPressed());
  EXPECT_FALSE(ConsolePollKey().has_value());
  EXPECT_FALSE(EscPressed());  // nothing waiting: false at once
}

// Cursor keys and F-keys begin with ESC but are not Esc; an extended key is dropped.
TEST_F(EscOnTerminal, SequencesAreNotEsc) {
  TypeKeys({"\x1b[A\x1bOP\x1b[15~"});
  EXPECT_FALSE(EscPressed());
  TypeKeys({"\x1b[B", "\x1b", "z"});
  EXPECT_TRUE(EscPressed());
  std::optional<KeyEvent> next = ConsolePollKey();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->character, 'z');
}

// An ESC with a key right behind it in one burst (what a terminal sends for Alt+key, and what
// Esc then y typed quickly looks like) is Esc; the key stays waiting, as a key typed after an
// Esc does. The factor search's poll drops it with the rest.
TEST_F(EscOnTerminal, EscWithAKeyInOneBurstIsEsc) {
  for (std::string_view burst : {"ab\x1by", "\x1b[A\x1by"}) {
    TypeKeys({burst});
    EXPECT_TRUE(EscPressed()) << burst;
    std::optional<KeyEvent> next = ConsolePollKey();
    ASSERT_TRUE(next.has_value()) << burst;
    EXPECT_EQ(next->character, 'y') << burst;
    EXPECT_FALSE(ConsolePollKey().has_value()) << burst;
  }
  TypeKeys({"\x1bq"});
  KeyboardPoll poll;
  EXPECT_TRUE(poll());
  EXPECT_FALSE(ConsolePollKey().has_value()) << "the q behind the Esc is dropped";
}

}  // namespace
