// One writer per record file: while a record run writes a file, a second program run that
// would write it (r, e, u from the menu; the record run of the command line) is refused at
// once with "NAME is in use by another run.", and readers go on as before. The same holds for
// a chain file while the a command writes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/background_program.h"
#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/screen_texts.h"

namespace {

constexpr int32_t Bound = 2000;

std::string FreshFile(int32_t bound) {
  std::vector<int32_t> records{2, bound};
  records.resize(static_cast<size_t>(bound) + 1, -1);
  return RecordBytes(records);
}

// The file one undisturbed run of 2..Bound leaves.
std::string PlainRun() {
  TempFolder folder;
  folder.Write("rec", FreshFile(Bound));
  const ProgramRun run = RunAliquest({"--effort", "0", "rec"}, "", folder.path(), 300);
  EXPECT_EQ(run.exitCode, 0) << run.transcript;
  return folder.Read("rec");
}

// A record run from the menu on rec, held at its first "Continue ? " by an Esc typed ahead:
// it holds the file while the case's second program runs, then ends as if alone.
struct SecondRun {
  const char* what;
  std::vector<std::string> arguments;
  std::string input;
  int exitCode;
  std::string transcript;  // from the menu's start on
  std::string errors;
};

TEST(OneWriter, ASecondWriterOfARecordFileIsRefusedAndReadersGoOn) {
  const std::string truth = PlainRun();
  const std::string menu = menuStartText;
  const std::string refused = "rec is in use by another run.\n";
  const SecondRun cases[] = {
      // The name asked again after the line; an empty answer goes back to the menu.
      {"e",
       {},
       "erec\n\nq",
       0,
       menu + "Name of record file: rec\n" + refused + "Name of record file: \n> ",
       ""},
      {"u",
       {},
       "urec\n\nq",
       0,
       menu + "Name of record file: rec\n" + refused + "Name of record file: \n> ",
       ""},
      {"r",
       {},
       "rrec\n\nq",
       0,
       menu + "Name of record file: rec\n" + refused + "Name of record file: \n> ",
       ""},
      // A file named by a reader before: the line, and back to the menu.
      {"f then u",
       {},
       "frec\n4\nuq",
       0,
       menu + "Name of record file: rec\nNumber to examine: 4\n4: Not yet processed.\n> " + refused + "> ",
       ""},
      {"the command line", {"rec"}, "", 65, "", "aliquest: rec is in use by another run.\n"},
      // A picture put in its place would leave the run writing a file no longer there.
      {"--plot --out",
       {"--plot", "12", "--out", "rec"},
       "",
       65,
       "",
       "aliquest: rec is in use by another run.\n"},
  };
  for (const SecondRun& c : cases) {
    TempFolder folder;
    folder.Write("rec", FreshFile(Bound));
    folder.Write("12", "   1. 12 = 2^2 * 3\r\n   2. 16 = \r\n");
    BackgroundAliquest first({"--effort", "0"}, folder.path(), "rrec\n\x1b");
    ASSERT_TRUE(first.WaitFor("Continue ? ")) << c.what << first.Transcript();
    const ProgramRun second = RunAliquest(c.arguments, c.input, folder.path());
    EXPECT_EQ(second.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(second.transcript, c.transcript) << c.what;
    EXPECT_EQ(second.errors, c.errors) << c.what;
    first.Type("yq");
    const ProgramRun ended = first.Finish(300);
    EXPECT_EQ(ended.exitCode, 0) << c.what;
    EXPECT_NE(ended.transcript.find("End of file reached."), std::string::npos) << c.what;
    EXPECT_TRUE(folder.Read("rec") == truth) << c.what << ": the file differs from an undisturbed run's";
  }
}

// Once the run has ended the same commands write the file again.
TEST(OneWriter, TheFileIsFreeAgainWhenTheWriterEnds) {
  TempFolder folder;
  folder.Write("rec", FreshFile(20));
  {
    BackgroundAliquest first({"--effort", "0"}, folder.path(), "rrec\n\x1b");
    ASSERT_TRUE(first.WaitFor("Continue ? ")) << first.Transcript();
    first.Type("n");  // stopped: record 0 saved, then the listing question
    ASSERT_TRUE(first.WaitFor("Write text file? "));
    first.Type("nq");
    EXPECT_EQ(first.Finish().exitCode, 0);
  }
  const ProgramRun extend = RunAliquest({}, "erec\n30\nq", folder.path());
  EXPECT_EQ(extend.exitCode, 0);
  EXPECT_NE(extend.transcript.find("Old number of records is 20."), std::string::npos) << extend.transcript;
  EXPECT_EQ(RecordValues(folder.Read("rec")).size(), 31u);
}

// An a command holds its chain file from reading its last line to its end: a second a command
// on the same chain would continue from the same line and both would write it, and a
// --from-elf --force would put another file in its place while the first went on writing the
// old one. Both are refused, the file left as the first writes it; once it ends, the chain
// file is free again.
TEST(OneWriter, ASecondWriterOfAChainFileIsRefused) {
  const std::string menu = menuStartText;
  const struct {
    const char* what;
    std::string before;  // the chain file before the first a command, or none
    std::string after;   // what the first leaves, stopped at its first term
  } cases[] = {
      {"a new file", "", "   1. 276 = \r\n"},
      {"a continued file", "   1. 276 = 2^2 * 3 * 23\r\n   2. 396 = \r\n",
       "   1. 276 = 2^2 * 3 * 23\r\n   2. 396 = \r\n\r\n   2. 396 = \r\n"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    if (!c.before.empty()) folder.Write("276", c.before);
    folder.Write("276.elf", "0 .   276 = 2^2 * 3 * 23\r\n1 .   396 = \r\n");
    BackgroundAliquest first({}, folder.path(), "a276\ny\x1b");
    ASSERT_TRUE(first.WaitFor("Continue? ")) << c.what << first.Transcript();
    const ProgramRun second = RunAliquest({}, "a276\ny\x1bnq", folder.path());
    EXPECT_EQ(second.exitCode, 0) << c.what;
    EXPECT_EQ(second.transcript, menu +
                                     "Enter the start number: 276\nWrite to file? Y\n"
                                     "Chain file 276 is in use by another run.\n> \a\a")
        << c.what;
    const ProgramRun elf = RunAliquest({"--from-elf", "276.elf", "--force"}, "", folder.path());
    EXPECT_EQ(elf.exitCode, 65) << c.what;
    EXPECT_EQ(elf.errors, "aliquest: 276 is in use by another run.\n") << c.what;
    first.Type("nq");
    EXPECT_EQ(first.Finish().exitCode, 0) << c.what;
    EXPECT_EQ(folder.Read("276"), c.after) << c.what;
    const ProgramRun later = RunAliquest({}, "a276\ny\x1bnq", folder.path());
    EXPECT_NE(later.transcript.find("Continue? N"), std::string::npos) << c.what << later.transcript;
  }
}

}  // namespace
