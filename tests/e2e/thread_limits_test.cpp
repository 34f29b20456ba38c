// When the system gives fewer threads than --threads asks for, the work goes on with the
// threads that started, or ends with the run-time error report: never with an abort.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ALIQUEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ALIQUEST_SANITIZED 1
#endif
#endif

namespace {

// Output and exit status of `command` run by the shell in `folder`, with address space limited
// to `kilobytes` (so a few hundred thread stacks exhaust it).
std::string ShellWithAddressLimit(const TempFolder& folder, long kilobytes, const std::string& command,
                                  int& status) {
  const std::string line = "cd '" + folder.path().string() + "' && ulimit -v " + std::to_string(kilobytes) +
                           " && exec " + command + " 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return output;
}

const std::string binary = ALIQUEST_BINARY;

}  // namespace

TEST(ThreadLimits, FactorGoesOnWithTheThreadsTheSystemGives) {
#ifdef ALIQUEST_SANITIZED
  GTEST_SKIP() << "a sanitized program cannot run under an address-space limit";
#endif
  // A C50 goes past rho to the curves and the sieve, which start their own threads.
  const std::string p = "1610343063577692433628731";
  const std::string q = "9195880445163211738952201";
  const std::string n = "14808522288358320480347037748669032146238189286931";
  TempFolder folder;
  int status = 0;
  const std::string output =
      ShellWithAddressLimit(folder, 400000, binary + " --threads 1024 --factor " + n, status);
  // The threads that started find the factors, unless memory runs out first: then the report.
  if (status == 0) {
    EXPECT_EQ(output, n + " = " + p + " * " + q + "\n");
  } else {
    EXPECT_EQ(status, 203) << output;
    EXPECT_NE(output.find("Runtime error 203 at "), std::string::npos) << output;
  }
}

TEST(ThreadLimits, RecordRunKeepsItsRecordsAndReportsInsteadOfAborting) {
#ifdef ALIQUEST_SANITIZED
  GTEST_SKIP() << "a sanitized program cannot run under an address-space limit";
#endif
  constexpr int32_t Bound = 2000;
  std::vector<int32_t> fresh(Bound + 1, -1);
  fresh[0] = 1;
  fresh[1] = Bound;
  TempFolder folder;
  folder.Write("one.dat", RecordBytes(fresh));
  folder.Write("many.dat", RecordBytes(fresh));
  const ProgramRun one = RunAliquest({"--threads", "1", "--effort", "0", "one.dat"}, "", folder.path());
  ASSERT_EQ(one.exitCode, 0);
  const std::vector<int32_t> reference = RecordValues(folder.Read("one.dat"));
  int status = 0;
  const std::string output = ShellWithAddressLimit(
      folder, 1500000, binary + " --threads 1024 --effort 0 many.dat </dev/null", status);
  // Either the started workers finish the run, or memory runs out with the report.
  if (status != 0) {
    EXPECT_EQ(status, 203) << output;
    EXPECT_NE(output.find("Runtime error 203 at "), std::string::npos) << output;
  }
  const std::vector<int32_t> records = RecordValues(folder.Read("many.dat"));
  ASSERT_EQ(records.size(), reference.size());
  for (int32_t k = 2; k <= Bound; ++k) {
    if (records[k] != -1) {
      ASSERT_EQ(records[k], reference[k]) << k;
    }
  }
}

// Fifteen threads fit in a GiB of address space: each reserves a small stack, and the
// allocator's arenas are few (before, every thread's arena reserved 64 MiB: 15 workers ran out
// of a GiB with 30 MB in use). A C60 (the next primes after 314159265358979323846264338327 and
// 771828182845904523536028747135) goes through P-1, the curves and the sieve on 15 threads,
// also within 400 MB, where the reservations of before ran out.
TEST(ThreadLimits, FifteenThreadsFactorWithinAnAddressSpaceLimit) {
#ifdef ALIQUEST_SANITIZED
  GTEST_SKIP() << "a sanitized program cannot run under an address-space limit";
#endif
  const std::string p = "314159265358979323846264338521";
  const std::string q = "771828182845904523536028747199";
  const std::string n = "242476974906225332577767678028464645397174209936602066552679";
  for (long kilobytes : {1000000L, 400000L}) {
    TempFolder folder;
    int status = 0;
    const std::string output =
        ShellWithAddressLimit(folder, kilobytes, binary + " --threads 15 --factor " + n, status);
    EXPECT_EQ(status, 0) << kilobytes << ": " << output;
    EXPECT_EQ(output, n + " = " + p + " * " + q + "\n") << kilobytes;
  }
}

// A record run on 15 workers within a GiB writes the file one worker writes (before: error 203
// after a few thousand numbers).
TEST(ThreadLimits, FifteenWorkersRunRecordsWithinAGibibyte) {
#ifdef ALIQUEST_SANITIZED
  GTEST_SKIP() << "a sanitized program cannot run under an address-space limit";
#endif
  constexpr int32_t Bound = 30000;
  std::vector<int32_t> fresh(Bound + 1, -1);
  fresh[0] = 1;
  fresh[1] = Bound;
  TempFolder folder;
  folder.Write("one.dat", RecordBytes(fresh));
  folder.Write("many.dat", RecordBytes(fresh));
  const ProgramRun one = RunAliquest({"--threads", "1", "--effort", "0", "one.dat"}, "", folder.path(), 300);
  ASSERT_EQ(one.exitCode, 0);
  int status = 0;
  const std::string output = ShellWithAddressLimit(
      folder, 1000000,
      "env ALIQUEST_CONSOLE=stream " + binary + " --threads 15 --effort 0 many.dat </dev/null", status);
  EXPECT_EQ(status, 0) << output.substr(output.size() > 400 ? output.size() - 400 : 0);
  EXPECT_NE(output.find("End of file reached."), std::string::npos);
  const std::vector<int32_t> reference = RecordValues(folder.Read("one.dat"));
  const std::vector<int32_t> records = RecordValues(folder.Read("many.dat"));
  ASSERT_EQ(records.size(), reference.size());
  for (int32_t k = 0; k <= Bound; ++k) ASSERT_EQ(records[k], reference[k]) << k;
}
