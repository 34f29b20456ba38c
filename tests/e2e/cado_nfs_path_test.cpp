// The CADO-NFS the program is given, settled when it starts: a --cado-nfs that is missing or
// no working CADO-NFS is a usage error; a cado-nfs.py on PATH that does not work is passed
// over with a note; the commands that never factor past the sieve do not look; one that
// passes the check and then answers a job with pages shows a line or two of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/literal_bignum.h"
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

// A broken cado-nfs.py that passes the check and answers each job with a page-long text, on
// its log (a 3000-character error, then a traceback) or as its answer (5000 digits): the
// cofactor stays composite, and the reason shows the start of the text, the rest cut and
// counted, on standard error for --factor and under "Unable to factor." for the a command.
TEST(CadoNfsPath, ABrokenProgramsLongAnswerIsCutInItsReason) {
  TempFolder folder;
  BigNumber a, b, product;
  ASSERT_TRUE(literal::DecimalToBig("681092640371450121373005886183", a));
  ASSERT_TRUE(literal::DecimalToBig("835669974621838295113641580439", b));
  literal::MultiplyBig(a, b, product);
  const std::string n = literal::BigToDecimal(product);  // 60 digits, beyond the pretest
  struct Case {
    const char* name;
    std::string job;
    std::string shown;  // how the reason begins
    size_t more;        // the characters cut
  } cases[] = {
      {"log.py",
       "printf 'Error:Lattice Sieving: ' >&2; head -c 3000 /dev/zero | tr '\\0' x >&2; echo >&2\n"
       "for i in 1 2 3 4 5 6 7 8 9; do echo \"  File line $i of a traceback\" >&2; done; exit 1\n",
       "CADO-NFS: Lattice Sieving: xxx", 3000 + 17 - 200},
      {"answer.py", "head -c 5000 /dev/zero | tr '\\0' 7; echo; exit 0\n", "CADO-NFS: CADO-NFS answered '777",
       5000 - 200},
  };
  const char* before = std::getenv("XDG_CACHE_HOME");
  const std::string saved = before == nullptr ? "" : before;
  setenv("XDG_CACHE_HOME", (folder.path() / "cache").c_str(), 1);  // the failed jobs' folders
  for (const Case& c : cases) {
    folder.Write(c.name,
                 "#!/bin/sh\nif [ \"$1\" = --help ]; then echo 'Number Field Sieve'; exit 0; fi\n" + c.job);
    ASSERT_EQ(chmod((folder.path() / c.name).c_str(), 0755), 0);
    const std::vector<std::string> through{
        "--cado-nfs", (folder.path() / c.name).string(), "--nfs-digits", "60", "--threads", "2"};
    const std::string cut = "... (" + std::to_string(c.more) + " more characters cut)";
    std::vector<std::string> factor = through;
    factor.insert(factor.end(), {"--factor", n});
    const ProgramRun run = RunAliquest(factor, "", folder.path());
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_EQ(run.transcript, n + " = (" + n + ")\n");
    const std::string head = "aliquest: " + n + ": " + c.shown;
    EXPECT_EQ(run.errors.find(head), 0u) << run.errors.substr(0, 400);
    EXPECT_NE(run.errors.find(cut), std::string::npos) << run.errors.substr(0, 400);
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line";
    EXPECT_LT(run.errors.size(), head.size() + 300);

    const ProgramRun a = RunAliquest(through, "a" + n + "\nnq", folder.path());
    EXPECT_EQ(a.exitCode, 0) << a.errors;
    const std::string unable = n + " = Unable to factor.\n" + c.shown;
    const size_t at = a.transcript.find(unable);
    ASSERT_NE(at, std::string::npos) << a.transcript.substr(0, 600);
    const std::string reason = a.transcript.substr(at + unable.size() - c.shown.size());
    EXPECT_NE(reason.substr(0, reason.find('\n')).find(cut), std::string::npos) << reason.substr(0, 600);
    EXPECT_LT(reason.find('\n'), 320u) << "the reason takes a few lines of the screen";
  }
  if (before == nullptr) {
    unsetenv("XDG_CACHE_HOME");
  } else {
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  }
}

}  // namespace
