// Yes/no questions, file-name prompts, file tests and the Esc polls.
#include "console/prompts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/console.h"
#include "tests/support/fake_keys.h"
#include "tests/support/run_program.h"
#include "tests/support/scripted_console.h"

namespace {

TEST(AskYesNo, ShowsTheAnswerInUpperCase) {
  struct Case {
    const char* keys;
    bool result;
    const char* transcript;
  } cases[] = {
      {"n", false, "Write to file? N\n"},
      {"Y", true, "Write to file? Y\n"},
      {"\r\x1bqy", true, "Write to file? \a\a\aY\n"},
  };
  for (const Case& c : cases) {
    StartScriptedConsole(c.keys);
    EXPECT_EQ(AskYesNo("Write to file"), c.result) << c.keys;
    EXPECT_EQ(ScriptedTranscript(), c.transcript) << c.keys;
  }
}

class FileNames : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string Path(const std::string& name) { return (folder.path() / name).string(); }
};

TEST_F(FileNames, ConfirmOverwriteAsksOnlyForExistingFiles) {
  folder.Write("old.txt", "x");
  std::string fresh = Path("new.txt");
  std::string old = Path("old.txt");

  StartScriptedConsole(fresh + "\n");
  EXPECT_EQ(AskFileName("Filename: ", ConfirmOverwrite), fresh);
  EXPECT_EQ(ScriptedTranscript(), "Filename: " + fresh + "\n");

  StartScriptedConsole(old + "\nn" + old + "\ny");
  EXPECT_EQ(AskFileName("Filename: ", ConfirmOverwrite), old);
  EXPECT_EQ(ScriptedTranscript(), "Filename: " + old + "\nFile exists, overwrite? N\n" + "Filename: " + old +
                                      "\nFile exists, overwrite? Y\n");
}

TEST_F(FileNames, MustExistAsksAgainUntilTheFileIsThere) {
  folder.Write("in.txt", "1\r\n");
  std::string missing = Path("none.txt");
  std::string present = Path("in.txt");
  StartScriptedConsole(missing + "\n" + present + "\n");
  EXPECT_EQ(AskFileName("Name of input file: ", MustExist), present);
  EXPECT_EQ(ScriptedTranscript(), "Name of input file: " + missing + "\nFile does not exist.\n" +
                                      "Name of input file: " + present + "\n");
}

TEST_F(FileNames, EmptyAnswerGivesEmptyNameInBothModes) {
  for (uint8_t mode : {ConfirmOverwrite, MustExist}) {
    StartScriptedConsole("\n");
    EXPECT_EQ(AskFileName("Filename: ", mode), "");
    EXPECT_EQ(ScriptedTranscript(), "Filename: \n");
  }
}

TEST_F(FileNames, NamesAreTakenAsTyped) {
  // A blank at the end is part of the name.
  folder.Write("a ", "");
  StartScriptedConsole(Path("a") + " \n");
  EXPECT_EQ(AskFileName("Filename: ", MustExist), Path("a") + " ");
}

TEST_F(FileNames, FileExists) {
  folder.Write("plain", "");
  std::filesystem::create_directory(folder.path() / "sub");
  std::string longName(120, 'n');
  folder.Write(longName, "");
  EXPECT_TRUE(FileExists(Path("plain")));
  EXPECT_TRUE(FileExists(Path(longName)));  // longer than a DOS buffer: still tested whole
  EXPECT_FALSE(FileExists(Path(longName + "x")));
  EXPECT_FALSE(FileExists(Path("sub")));
  EXPECT_FALSE(FileExists(Path("missing")));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(std::string("pla\0in", 6)));
}

TEST(EscPressed, DrainsWaitingKeysUpToTheFirstEsc) {
  const KeyEvent a{'a', 0x1E}, b{'b', 0x30}, c{'c', 0x2E}, esc{27, 0x01};
  FakeKeys& withEsc = StartFakeKeys({a, b, esc, c});
  EXPECT_TRUE(EscPressed());
  ASSERT_EQ(withEsc.keys.size(), 1u);
  EXPECT_EQ(withEsc.keys.front().character, 'c');

  FakeKeys& withoutEsc = StartFakeKeys({a, b});
  EXPECT_FALSE(EscPressed());
  EXPECT_TRUE(withoutEsc.keys.empty());

  StartFakeKeys({});
  EXPECT_FALSE(EscPressed());
}

TEST(EscPressed, StreamTakesOnlyAnEscThatComesNext) {
  StartScriptedConsole(
      "\x1b"
      "a\x1b");
  EXPECT_TRUE(EscPressed());
  EXPECT_FALSE(EscPressed());  // 'a' is next: it stays
  EXPECT_EQ(ConsoleReadKey(), 'a');
  EXPECT_TRUE(EscPressed());
  EXPECT_FALSE(EscPressed());
}

TEST(KeyboardPoll, SeesAnEscAndDropsTheKeysBehindIt) {
  const KeyEvent esc{27, 0x01}, c{'c', 0x2E};
  FakeKeys& fake = StartFakeKeys({});
  // A fresh poll looks at once; later looks come by the clock, every PollTickPeriod (50 ms),
  // however many calls come between (a loaded machine may take longer: 5 s is the bound).
  fake.keys = {esc, c};
  KeyboardPoll poll;
  EXPECT_TRUE(poll());
  EXPECT_TRUE(fake.keys.empty());
  fake.keys = {esc, c};
  const auto start = std::chrono::steady_clock::now();
  bool seen = false;
  while (!(seen = poll()) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(fake.keys.empty());
}

// The curves' calling thread polls every 10 ms: an Esc is still seen within the clock's period,
// not after thousands of calls (which took 40 s there). The bound leaves room for a loaded
// machine; the poll takes about 50 ms.
TEST(KeyboardPoll, LooksByTheClockWhenCalledRarely) {
  FakeKeys& fake = StartFakeKeys({});
  KeyboardPoll poll;
  EXPECT_FALSE(poll());  // the first look, with nothing waiting
  fake.keys = {{27, 0x01}};
  const auto typed = std::chrono::steady_clock::now();
  bool seen = false;
  while (!(seen = poll()) && std::chrono::steady_clock::now() - typed < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(seen);
  EXPECT_LT(std::chrono::steady_clock::now() - typed, std::chrono::seconds(1));
}

TEST(ReadYesNoKey, IgnoresOtherKeysWithoutBell) {
  StartScriptedConsole("x\ry");
  EXPECT_EQ(ReadYesNoKey(), 'Y');
  EXPECT_EQ(ScriptedTranscript(), "Y\n");
}

}  // namespace
