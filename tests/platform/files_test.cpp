// Record and text files: contents on disk, and the error numbers of their failures.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/runtime_error.h"
#include "platform/signals.h"
#include "tests/support/error_of.h"
#include "tests/support/run_program.h"
#include "tests/support/scripted_console.h"

namespace {

// Googletest builds a new fixture for each test, so no test sees files left by another. The file
// classes take the full names from Path, while folder.Read and folder.Write take bare names.
class Files : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string Path(const std::string& name) { return (folder.path() / name).string(); }
};

TEST_F(Files, RecordsAreLittleEndianAndWrittenStraightThrough) {
  RecordIo io;
  io.Create(Path("r.dat"));
  // Six values of four bytes make the 24 bytes below, low byte first: 0x12345678 is stored as 78
  // 56 34 12. The expected string needs its explicit length because it holds zero bytes, where a
  // plain C string would end.
  for (int32_t value : {-1, 0, 2, INT32_MAX, INT32_MIN, 0x12345678}) io.Write(value);
  // On disk before the file is closed.
  EXPECT_EQ(folder.Read("r.dat"), std::string("\xff\xff\xff\xff"
                                              "\0\0\0\0"
                                              "\x02\0\0\0"
                                              "\xff\xff\xff\x7f"
                                              "\0\0\0\x80"
                                              "\x78\x56\x34\x12",
                                              24));
  EXPECT_EQ(io.Count(), 6);
  // Positions count records from 0, not bytes: record 3 is INT32_MAX, and the two reads move the
  // position on to 5.
  io.Seek(3);
  EXPECT_EQ(io.Read(), INT32_MAX);
  EXPECT_EQ(io.Read(), INT32_MIN);
  EXPECT_EQ(io.Position(), 5);
  // Overwrites the 0 in record 1 in place. After reopening, -1 followed by 77 shows that record 0
  // was left alone.
  io.Seek(1);
  io.Write(77);
  io.Close();
  io.Open(Path("r.dat"));
  EXPECT_EQ(io.Position(), 0);
  EXPECT_EQ(io.Read(), -1);
  EXPECT_EQ(io.Read(), 77);
  // The records are numbered 0 to 5, so 6 is the place just past the last one. Seeking there is
  // allowed; only the read fails.
  io.Seek(6);
  EXPECT_EQ(ErrorOf([&] { io.Read(); }), 100);
  // A read at a given record leaves the position where it was.
  io.Seek(2);
  EXPECT_EQ(io.ReadAt(5), 0x12345678);
  EXPECT_EQ(io.ReadAt(1), 77);
  EXPECT_EQ(io.Position(), 2);
  EXPECT_EQ(io.Read(), 2);
  EXPECT_EQ(ErrorOf([&] { io.ReadAt(6); }), 100);
}

TEST_F(Files, BlocksMatchSingleRecords) {
  // The fixed seed gives the same values in each run, so a failure can be repeated.
  std::mt19937 random(12345);
  std::vector<int32_t> values(40000);
  for (auto& v : values) v = static_cast<int32_t>(random());
  RecordIo io;
  io.Create(Path("b.dat"));
  io.WriteBlock(values.data(), values.size());
  EXPECT_EQ(io.Position(), 40000);
  io.Seek(7);
  // Reading 39990 records from record 7 stops before record 39997, inside the file at both ends,
  // so a block that starts or ends wrongly shows up as shifted values.
  std::vector<int32_t> back(39990);
  io.ReadBlock(back.data(), back.size());
  EXPECT_TRUE(std::equal(back.begin(), back.end(), values.begin() + 7));
  io.Seek(39999);
  EXPECT_EQ(io.Read(), values[39999]);
  // Only 10 records are left from here, so asking for 11 is an error, not a short read.
  io.Seek(39990);
  EXPECT_EQ(ErrorOf([&] { io.ReadBlock(back.data(), 11); }), 100);
}

TEST_F(Files, PartRecordAtTheEndIsNotARecord) {
  // One whole record and two bytes over: 6 / 4 gives a count of 1, and the rest must raise the
  // end-of-file error, not come back as a value.
  folder.Write("odd.dat", std::string("\x05\0\0\0\x01\x02", 6));
  RecordIo io;
  io.Open(Path("odd.dat"));
  EXPECT_EQ(io.Count(), 1);
  EXPECT_EQ(io.Read(), 5);
  EXPECT_EQ(ErrorOf([&] { io.Read(); }), 100);
}

TEST_F(Files, OpenFailuresGiveDosNumbers) {
  std::filesystem::create_directory(folder.path() / "sub");
  RecordIo io;
  TextInput in;
  TextOutput out;
  // A missing last name gives 2, a missing folder on the way gives 3, and a folder in place of a
  // file gives 5.
  EXPECT_EQ(ErrorOf([&] { io.Open(Path("missing")); }), 2);
  EXPECT_EQ(ErrorOf([&] { io.Open(Path("none/missing")); }), 3);
  EXPECT_EQ(ErrorOf([&] { io.Open(Path("sub")); }), 5);
  EXPECT_EQ(ErrorOf([&] { io.Create(Path("none/new")); }), 3);
  EXPECT_EQ(ErrorOf([&] { in.Open(Path("missing")); }), 2);
  EXPECT_EQ(ErrorOf([&] { in.Open(Path("sub")); }), 5);
  EXPECT_EQ(ErrorOf([&] { out.CreateFile(Path("sub")); }), 5);
  EXPECT_EQ(ErrorOf([&] { out.CreateFile(Path("none/x.txt")); }), 3);
  // Appending needs an existing file; unlike CreateFile it does not make one.
  EXPECT_EQ(ErrorOf([&] { out.AppendFile(Path("missing")); }), 2);
  if (geteuid() != 0) {  // permissions do not bind the super-user
    folder.Write("ro.dat", "1234");
    // The file can still be read, so error 5 shows that Open also asks for the right to write.
    std::filesystem::permissions(folder.path() / "ro.dat", std::filesystem::perms::owner_read);
    EXPECT_EQ(ErrorOf([&] { io.Open(Path("ro.dat")); }), 5);
  }
}

TEST_F(Files, FullDeviceIsError101) {
  // On Linux this device opens normally but refuses each write for lack of space, so the errors
  // below come from writing and not from opening.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  RecordIo io;
  io.Open("/dev/full");
  EXPECT_EQ(ErrorOf([&] { io.Write(1); }), 101);
  int32_t block[3] = {1, 2, 3};
  EXPECT_EQ(ErrorOf([&] { io.WriteBlock(block, 3); }), 101);
  TextOutput out;
  out.CreateFile("/dev/full");
  // The line is flushed as it ends, so the error appears at this call and does not wait for Close.
  EXPECT_EQ(ErrorOf([&] { out.WriteLine("x"); }), 101);
}

TEST_F(Files, TextOutputEndsLinesWithCrLfAndFlushesThem) {
  TextOutput out;
  out.CreateFile(Path("t.txt"));
  out.Write("n = ");
  // Numbers are padded on the left to the width given: 42 in 5 places is three spaces and two
  // digits, after the space already written.
  out.WriteInt(42, 5);
  out.WriteLineEnd();
  out.WriteReal(2.5, 6, 2);
  out.WriteLine(" %");
  EXPECT_EQ(folder.Read("t.txt"), "n =    42\r\n  2.50 %\r\n");  // before Close
  // Text without a line end is held until Close writes it out.
  out.Write("tail");
  out.Close();
  EXPECT_EQ(folder.Read("t.txt"), "n =    42\r\n  2.50 %\r\ntail");
  // Appending goes on directly after "tail", with no line end put between.
  out.AppendFile(Path("t.txt"));
  out.WriteLine("!");
  out.Close();
  EXPECT_EQ(folder.Read("t.txt"), "n =    42\r\n  2.50 %\r\ntail!\r\n");
  // Creating over an existing file empties it, even when nothing is written afterwards.
  out.CreateFile(Path("t.txt"));
  out.Close();
  EXPECT_EQ(folder.Read("t.txt"), "");
}

TEST_F(Files, ReportReachesTheFileAtCloseOrWhenUnwound) {
  {
    TextOutput report;
    report.CreateReport(Path("r.txt"));
    report.WriteInt(7, 3);
    report.WriteLine(" lines");
    EXPECT_EQ(folder.Read("r.txt"), "");  // held back: one write at the end
    report.Close();
    EXPECT_EQ(folder.Read("r.txt"), "  7 lines\r\n");
  }
  // A run-time error unwinds the command: its report keeps every line written before.
  const int error = ErrorOf([&] {
    // The report must live inside the lambda: the error thrown by Fail then destroys it on the way
    // out, before ErrorOf hands back the number, and that must write the held text.
    TextOutput report;
    report.CreateReport(Path("r.txt"));
    // 20000 numbers of 8 characters make a single line of 160000 characters.
    for (int n = 1; n <= 20000; ++n) report.WriteInt(n, 8);  // past the buffer, not a line
    report.WriteLineEnd();
    Fail(ErrorReadPastEnd);
  });
  EXPECT_EQ(error, 100);
  std::string expected;
  for (int n = 1; n <= 20000; ++n) {
    const std::string digits = std::to_string(n);
    expected += std::string(8 - digits.size(), ' ') + digits;
  }
  EXPECT_EQ(folder.Read("r.txt"), expected + "\r\n");
}

// Every ending signal, SIGPIPE among them (the reader of the transcript gone, as in
// `aliquest ... | head`), ends the program with its reports written out.
TEST_F(Files, ReportIsWrittenOutAtASignalEnd) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) {
    // The signal ends the process that gets it, so each one is raised in a child and the parent
    // checks what is left on disk.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Without the handlers the default action would kill the child, and WIFEXITED below would be
      // false.
      InstallSignalHandlers();
      TextOutput chain;
      chain.CreateFile(Path("chain.txt"));
      chain.WriteLine("   1. 12 = 2^2 * 3");
      chain.Write("   2. 16 = ");  // an unfinished line stays unwritten, as before a kill
      TextOutput report;
      report.CreateReport(Path("report.txt"));
      report.WriteLine("first");
      report.Write("last, unended");
      raise(signalNumber);
      // Reached only if the signal did not end the child; status 1 then fails the check for 128
      // plus the signal number, such as 143 for SIGTERM.
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << strsignal(signalNumber) << " killed it";
    EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber) << strsignal(signalNumber);
    // The report keeps its unended last line, while the line file drops the one it had not yet
    // shown.
    EXPECT_EQ(folder.Read("report.txt"), "first\r\nlast, unended") << strsignal(signalNumber);
    EXPECT_EQ(folder.Read("chain.txt"), "   1. 12 = 2^2 * 3\r\n") << strsignal(signalNumber);
  }
}

// A line file that shows a line begun (a term head flushed before its factoring) gets that
// line ended at a signal end or an unwinding error, and the part written since is dropped: the
// file ends with an unfinished term line, never with a cut one that reads as finished.
TEST_F(Files, LineFileEndsTheLineItShowsBegunAtASignalOrAnError) {
  // The last CR LF is not written by the test: the ending adds it after the flushed "16 = ", and
  // "2^" is gone.
  const std::string expected = "   1. 12 = 2^2 * 3\r\n   2. 16 = \r\n";
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallSignalHandlers();
      TextOutput chain;
      chain.CreateFile(Path("chain.txt"));
      chain.WriteLine("   1. 12 = 2^2 * 3");
      chain.Write("   2. 16 = ");
      // Puts the unfinished line on disk, which is what obliges the ending to close it.
      chain.Flush();
      chain.Write("2^");  // held back: the signal end drops it
      raise(signalNumber);
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << strsignal(signalNumber) << " killed it";
    EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber) << strsignal(signalNumber);
    EXPECT_EQ(folder.Read("chain.txt"), expected) << strsignal(signalNumber);
  }
  const int error = ErrorOf([&] {
    TextOutput chain;
    chain.CreateFile(Path("unwound.txt"));
    chain.WriteLine("   1. 12 = 2^2 * 3");
    chain.Write("   2. 16 = ");
    chain.Flush();
    chain.Write("2^");
    Fail(ErrorOutOfMemory);
  });
  EXPECT_EQ(error, ErrorOutOfMemory);
  EXPECT_EQ(folder.Read("unwound.txt"), expected);
}

TEST_F(Files, RecordFileIsKnownByAnyPathAlsoAfterClose) {
  // Both files hold the same bytes, so equal contents cannot pass for the same file.
  folder.Write("r.dat", "12345678");
  folder.Write("other.dat", "12345678");
  // A relative link target is looked up from the link's own folder, so the bare name is enough.
  std::filesystem::create_symlink("r.dat", folder.path() / "link");
  std::filesystem::create_hard_link(folder.path() / "r.dat", folder.path() / "hard");
  RecordIo io;
  EXPECT_FALSE(io.IsSameFile(Path("r.dat")));  // nothing opened yet
  io.Open(Path("r.dat"));
  io.Close();
  const struct {
    std::string name;
    bool same;
  } cases[] = {
      {Path("r.dat"), true},
      {folder.path().string() + "/./r.dat", true},
      {Path("link"), true},
      {Path("hard"), true},
      {Path("other.dat"), false},
      {Path("missing"), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(io.IsSameFile(c.name), c.same) << c.name;
  // Links are followed to what they name; folders, devices and missing paths do not count.
  EXPECT_TRUE(IsRegularFile(Path("link")));
  EXPECT_FALSE(IsRegularFile(folder.path().string()));
  EXPECT_FALSE(IsRegularFile("/dev/null"));
  EXPECT_FALSE(IsRegularFile(Path("missing")));
}

TEST_F(Files, TextOutputToTheConsole) {
  StartScriptedConsole("");
  TextOutput out;
  out.OpenConsole();
  out.Write("a");
  out.WriteInt(-3, 4);
  // On the console the line ends in a bare LF, where a file gets CR LF.
  out.WriteLine("");
  EXPECT_EQ(ScriptedTranscript(), "a  -3\n");
}

TEST_F(Files, TextInputTakesCrLfAndLf) {
  // Of the 300 characters only 255 are kept, and the rest must not turn up as a further line.
  // "last" counts as a line although nothing ends it.
  folder.Write("in.txt", "one\r\ntwo\n\nthree\r\n" + std::string(300, 'x') + "\r\nlast");
  TextInput in;
  in.Open(Path("in.txt"));
  std::vector<std::string> lines;
  std::string line;
  while (in.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three", std::string(255, 'x'), "last"}));
  // The file was read to its end, so Rewind must also make reading possible again.
  in.Rewind();
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line, "one");
}

}  // namespace
