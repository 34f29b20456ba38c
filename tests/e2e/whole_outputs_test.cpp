// Outputs written whole or not at all, driven through the built program under a file-size
// limit (ulimit -f): the merge's OUT, --from-elf's chain file and --plot's picture. A write cut
// short ends in the run-time error report 101 and leaves nothing under the target's name (an
// older file of that name as it was) and no temporary; the same command then works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/small_aliquot.h"

namespace {

// A finished shard of 2..high: every record its own number, and its description.
void WriteFinishedShard(const TempFolder& folder, const std::string& name, int32_t high) {
  std::vector<int32_t> records{1, high};
  for (int32_t n = 2; n <= high; ++n) records.push_back(n);
  folder.Write(name, RecordBytes(records));
  folder.Write(name + ".shard",
               "aliquest shard\r\nlow 2\r\nhigh " + std::to_string(high) +
                   "\r\nseedCount 20\r\ninitialShift 1\r\ninitialValue 3\r\ngcdPeriod 5\r\n"
                   "chainfileSaved 100\r\nsaveInterval 10\r\nstartCounting 1\r\nshiftBound 5\r\n"
                   "effort 0\r\nversion 0\r\n");
}

// The elf listing of the chain of `start` to its end, by trial division.
std::string ElfOf(uint64_t start) {
  const std::vector<uint64_t> terms = small_aliquot::Chain(start, 1000);
  std::string text;
  for (size_t i = 0; i < terms.size(); ++i) {
    text += std::to_string(i) + " .   " + std::to_string(terms[i]) + " = " +
            small_aliquot::FactorText(terms[i]) + "\n";
  }
  return text;
}

std::vector<std::string> FolderNames(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct WholeCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string target;
  long limit;  // bytes: below the target's size
};

TEST(WholeOutputs, AWriteCutShortLeavesNothingAndTheSameCommandThenWorks) {
  const WholeCase cases[] = {
      {"--merge", {"--merge", "out.dat", "s2.dat"}, "out.dat", 65536},  // OUT is 80004 bytes
      {"--from-elf", {"--from-elf", "138.elf"}, "138", 2048},
      {"--plot --out", {"--plot", "138.chain", "--out", "138.svg"}, "138.svg", 2048},
  };
  for (const WholeCase& c : cases) {
    TempFolder folder;
    WriteFinishedShard(folder, "s2.dat", 20000);
    folder.Write("138.elf", ElfOf(138));
    ASSERT_EQ(RunAliquest({"--from-elf", "138.elf"}, "", folder.path()).exitCode, 0);
    std::filesystem::rename(folder.path() / "138", folder.path() / "138.chain");
    const std::vector<std::string> before = FolderNames(folder);

    const ProgramRun cut = RunAliquestWithFileLimit(c.arguments, "", folder.path(), c.limit);
    EXPECT_EQ(cut.exitCode, 101) << c.what << cut.errors;
    EXPECT_NE(cut.transcript.find("Runtime error 101 at "), std::string::npos) << c.what << cut.transcript;
    EXPECT_EQ(FolderNames(folder), before) << c.what << ": a target or a temporary was left";

    const ProgramRun again = RunAliquest(c.arguments, "", folder.path());
    EXPECT_EQ(again.exitCode, 0) << c.what << again.errors;
    EXPECT_GT(folder.Read(c.target).size(), static_cast<size_t>(c.limit)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / (c.target + ".part"))) << c.what;
  }
}

// A target that is a symbolic link is replaced by the new file; the file it pointed to stays.
TEST(WholeOutputs, ASymbolicLinkOfTheTargetsNameIsReplacedNotFollowed) {
  const WholeCase cases[] = {
      {"--from-elf --force", {"--from-elf", "138.elf", "--force"}, "138", 0},
      {"--plot --out", {"--plot", "138.chain", "--out", "138.svg"}, "138.svg", 0},
  };
  for (const WholeCase& c : cases) {
    TempFolder folder;
    folder.Write("138.elf", ElfOf(138));
    ASSERT_EQ(RunAliquest({"--from-elf", "138.elf"}, "", folder.path()).exitCode, 0);
    std::filesystem::rename(folder.path() / "138", folder.path() / "138.chain");
    folder.Write("kept", "not to be written\r\n");
    std::filesystem::create_symlink("kept", folder.path() / c.target);
    const ProgramRun run = RunAliquest(c.arguments, "", folder.path());
    EXPECT_EQ(run.exitCode, 0) << c.what << run.errors;
    EXPECT_FALSE(std::filesystem::is_symlink(folder.path() / c.target)) << c.what;
    EXPECT_EQ(folder.Read("kept"), "not to be written\r\n") << c.what;
    EXPECT_GT(folder.Read(c.target).size(), 1000u) << c.what;
  }
}

// A picture's target that is no file but a pipe or a device (or a link to one: /dev/stdout, a
// shell's >(...)) takes the picture as a stream, as standard output does: putting a file in its
// place would turn /dev/null into a file for everyone. A pipe's reader gets the very bytes
// that standard output gets; a link to /dev/null stays that link.
TEST(WholeOutputs, APipeOrADeviceAsThePicturesTargetTakesItAsAStream) {
  TempFolder folder;
  folder.Write("138.elf", ElfOf(138));
  ASSERT_EQ(RunAliquest({"--from-elf", "138.elf"}, "", folder.path()).exitCode, 0);
  const ProgramRun standard = RunAliquest({"--plot", "138"}, "", folder.path());
  ASSERT_EQ(standard.exitCode, 0);
  ASSERT_GT(standard.transcript.size(), 1000u);

  const std::filesystem::path pipe = folder.path() / "pipe.svg";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Open before the program, so that its open does not wait for a reader.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const ProgramRun piped = RunAliquest({"--plot", "138", "--out", "pipe.svg"}, "", folder.path());
  EXPECT_EQ(piped.exitCode, 0) << piped.errors;
  std::string received;
  char buffer[4096];
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
    received.append(buffer, static_cast<size_t>(n));
  close(reader);
  EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(pipe))) << "the pipe was replaced";
  EXPECT_TRUE(received == standard.transcript) << "the reader got " << received.size() << " bytes";

  std::filesystem::create_symlink("/dev/null", folder.path() / "null.svg");
  const ProgramRun nulled = RunAliquest({"--plot", "138", "--out", "null.svg"}, "", folder.path());
  EXPECT_EQ(nulled.exitCode, 0) << nulled.errors;
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "null.svg")) << "the link was replaced by a file";
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "null.svg.part"));
}

}  // namespace
