// The CADO-NFS the program is given, settled when it starts: a --cado-nfs that is missing or
// no working CADO-NFS is a usage error; a cado-nfs.py on PATH that does not work is passed
// over with a note; the commands that never factor past the sieve do not look.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

TEST(CadoNfsPath, MissingOrNotWorkingIsAUsageErrorWithItsReason) {
  TempFolder folder;
  folder.Write("cado-nfs.py", "#!/bin/sh\nexit 0\n");  // runs, but is no CADO-NFS
  ASSERT_EQ(chmod((folder.path() / "cado-nfs.py").c_str(), 0755), 0);
  folder.Write("plain.py", "not a program\n");  // not executable
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {(folder.path() / "missing.py").string(), "missing.py is not an executable file"},
      {(folder.path() / "plain.py").string(), "plain.py is not an executable file"},
      {folder.path().string(), " is not an executable file"},
      {(folder.path() / "cado-nfs.py").string(), "cado-nfs.py is not a working CADO-NFS"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& job : {std::vector<std::string>{"--factor", "12"}, {}}) {
      std::vector<std::string> arguments{"--cado-nfs", c.path};
      arguments.insert(arguments.end(), job.begin(), job.end());
      const ProgramRun run = RunAliquest(arguments, "q", folder.path());
      EXPECT_EQ(run.exitCode, 64) << c.path;
      EXPECT_EQ(run.transcript, "") << "nothing done before the refusal";
      EXPECT_TRUE(run.errors.starts_with("aliquest: --cado-nfs: " + c.path)) << run.errors;
      EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
      EXPECT_NE(run.errors.find("\nUsage: aliquest"), std::string::npos);
    }
  }
  // none: no CADO-NFS at all, and nothing to check.
  const ProgramRun none = RunAliquest({"--cado-nfs", "none", "--factor", "12"}, "", folder.path());
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.transcript, "12 = 2^2 * 3\n");
  // A setting CADO-NFS could not take is refused before anything runs.
  for (const char* setting : {"port", "=3", "a=b c"}) {
    const ProgramRun bad =
        RunAliquest({"--cado-nfs", "none", "--nfs-setting", setting, "--factor", "12"}, "", folder.path());
    EXPECT_EQ(bad.exitCode, 64) << setting;
    EXPECT_TRUE(bad.errors.starts_with("aliquest: --nfs-setting takes KEY=VALUE without blanks, not '" +
                                       std::string(setting) + "'"))
        << bad.errors;
  }
  // --elf never factors past the sieve: its --cado-nfs is not looked at.
  const ProgramRun elf = RunAliquest(
      {"--cado-nfs", (folder.path() / "missing.py").string(), "--elf", "nothing"}, "", folder.path());
  EXPECT_NE(elf.exitCode, 64) << elf.errors;
}

TEST(CadoNfsPath, ACadoNfsOnPathThatDoesNotWorkIsPassedOverWithANote) {
  TempFolder folder;
  folder.Write("cado-nfs.py", "#!/bin/sh\nexit 1\n");
  ASSERT_EQ(chmod((folder.path() / "cado-nfs.py").c_str(), 0755), 0);
  const char* before = std::getenv("PATH");
  const std::string saved = before == nullptr ? "" : before;
  setenv("PATH", (folder.path().string() + ":" + saved).c_str(), 1);
  const ProgramRun run = RunAliquest({"--factor", "12"}, "", folder.path());
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.transcript, "12 = 2^2 * 3\n");
  EXPECT_EQ(run.errors.find("aliquest: going on without CADO-NFS: " +
                            (folder.path() / "cado-nfs.py").string() + " is not a working CADO-NFS"),
            0u)
      << run.errors;
}

}  // namespace
