// EscPressed on the terminal back end, keys typed through a pipe: the keyboard buffer is
// drained up to the first Esc, keys after it stay.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/terminal_backend.h"
#include "platform/virtual_screen.h"
#include "console/prompts.h"

namespace {

class EscOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(keys_), 0);
    output_ = open("/dev/null", O_WRONLY);
    ClearVirtualScreen();
    // Esc timeout 0: an ESC that ends what has arrived is a lone Esc at once.
    InstallBackend(MakeTerminalBackendOn(keys_[0], output_, 0));
  }
  void TearDown() override {
    InstallBackend(nullptr);
    close(keys_[0]);
    close(keys_[1]);
    close(output_);
  }
  // Keys typed one after another: each burst reaches the keyboard buffer before the next.
  void TypeKeys(std::initializer_list<std::string_view> bursts) {
    for (std::string_view burst : bursts) {
      ASSERT_EQ(write(keys_[1], burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
      ConsoleWrite(".");
      ActiveBackend()->Flush(true);
    }
  }
  int keys_[2] = {-1, -1};
  int output_ = -1;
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

// Cursor keys and Alt+key begin with ESC but are not Esc; an extended key is dropped.
TEST_F(EscOnTerminal, SequencesAreNotEsc) {
  TypeKeys({"\x1b[A\x1bx\x1b[15~"});
  EXPECT_FALSE(EscPressed());
  TypeKeys({"\x1b[B", "\x1b", "z"});
  EXPECT_TRUE(EscPressed());
  std::optional<KeyEvent> next = ConsolePollKey();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->character, 'z');
}

}  // namespace
