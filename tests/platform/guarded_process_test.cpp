// A program under its guardian: its output and exit status come back; ending it ends every
// process it started, also those that left its process group and its session, also those that
// ignore SIGTERM, also when the owner is killed with SIGKILL; a program that cannot start says why.
#include "platform/guarded_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/file_lock.h"
#include "platform/signals.h"
#include "tests/support/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// Waits up to `limit` for `pid` to be gone.
bool GoneWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Alive(pid)) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Reads until `output` holds a line end (the pid the script prints), at most 10 s.
std::string FirstLine(GuardedProcess& process, std::string& errors) {
  std::string output;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (output.find('\n') == std::string::npos && Clock::now() < deadline) process.Read(output, errors, 50);
  return output.substr(0, output.find('\n'));
}

// A shell that starts a daemon as CADO-NFS's clients do (a new session, its parent gone, so
// it is nobody's child and outside our group), prints the daemon's pid, and waits.
const char* const daemonScript = "setsid sh -c 'trap \"\" TERM; sleep 1000 & echo $! ; wait' & wait";

TEST(GuardedProcess, OutputErrorsAndExitStatusComeBack) {
  GuardedProcess process;
  ASSERT_EQ(process.Start({"/bin/sh", "-c", "echo out; echo err >&2; pwd; exit 3"}, "/tmp"), "");
  std::string output;
  std::string errors;
  while (process.Read(output, errors, 100)) {
  }
  EXPECT_EQ(output, "out\n/tmp\n");
  EXPECT_EQ(errors, "err\n");
  EXPECT_EQ(process.Finish(), 3);
  EXPECT_FALSE(process.Running());
}

TEST(GuardedProcess, TheEnvironmentIsOursWithTheSettingsGiven) {
  setenv("GUARDED_TEST_SETTING", "ours", 1);
  setenv("GUARDED_TEST_KEPT", "kept", 1);
  GuardedProcess process;
  ASSERT_EQ(
      process.Start({"/bin/sh", "-c", "echo $GUARDED_TEST_SETTING $GUARDED_TEST_KEPT $GUARDED_TEST_NEW"}, "",
                    {}, {"GUARDED_TEST_SETTING=given", "GUARDED_TEST_NEW=new"}),
      "");
  std::string output;
  std::string errors;
  while (process.Read(output, errors, 100)) {
  }
  EXPECT_EQ(process.Finish(), 0);
  EXPECT_EQ(output, "given kept new\n");
  unsetenv("GUARDED_TEST_SETTING");
  unsetenv("GUARDED_TEST_KEPT");
}

// Started with standard input and output closed, as a daemon may start us: the pipes then get
// descriptors 0 and 1, and the guardian must not take them for its own.
TEST(GuardedProcess, OurStandardDescriptorsClosed) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallSignalHandlers();  // before the closes, so that its pipe does not take 0 and 1
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    GuardedProcess process;
    if (!process.Start({"/bin/sh", "-c", "echo out; echo err >&2"}).empty()) _exit(2);
    std::string output;
    std::string errors;
    while (process.Read(output, errors, 100)) {
    }
    _exit(process.Finish() == 0 && output == "out\n" && errors == "err\n" ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(GuardedProcess, AProgramThatCannotStartSaysWhy) {
  GuardedProcess process;
  const std::string reason = process.Start({"/nonexistent/program"});
  EXPECT_NE(reason.find("/nonexistent/program"), std::string::npos) << reason;
  EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
  EXPECT_FALSE(process.Running());
}

TEST(GuardedProcess, StopEndsADetachedDaemonThatIgnoresSigterm) {
  GuardedProcess process;
  ASSERT_EQ(process.Start({"/bin/sh", "-c", daemonScript}), "");
  std::string errors;
  const pid_t daemon = std::stoi(FirstLine(process, errors));
  ASSERT_TRUE(Alive(daemon));
  const auto begun = Clock::now();
  process.Stop();
  const auto took = Clock::now() - begun;
  EXPECT_FALSE(Alive(daemon)) << "gone when Stop returns";
  EXPECT_LT(took, std::chrono::milliseconds(GuardedProcess::GraceMilliseconds + 700));
}

TEST(GuardedProcess, WhatTheProgramLeavesIsEndedWhenItEnds) {
  GuardedProcess process;
  // The daemon outlives the script, which ends at once after printing its pid.
  ASSERT_EQ(process.Start({"/bin/sh", "-c", "setsid sh -c 'sleep 1000 & echo $!' ; exit 5"}), "");
  std::string output;
  std::string errors;
  while (process.Read(output, errors, 100)) {
  }
  EXPECT_EQ(process.Finish(), 5);
  const pid_t daemon = std::stoi(output);
  EXPECT_FALSE(Alive(daemon));
}

// The owner killed with SIGKILL: its guardian sees the control pipe close and ends the job, and
// lets go of the lock it holds for it only when the job is gone.
TEST(GuardedProcess, SigkillOfTheOwnerEndsTheJob) {
  TempFolder folder;
  const std::string lockPath = (folder.path() / "job.lock").string();
  int pids[2];
  ASSERT_EQ(pipe(pids), 0);
  const pid_t owner = fork();
  ASSERT_GE(owner, 0);
  if (owner == 0) {
    close(pids[0]);
    FileLock lock;
    if (lock.Take(lockPath) != FileLock::Result::Taken) _exit(2);
    GuardedProcess process;
    if (!process.Start({"/bin/sh", "-c", daemonScript}, "", {lock.Descriptor()}).empty()) _exit(3);
    std::string errors;
    const std::string line = FirstLine(process, errors) + "\n";
    if (write(pids[1], line.data(), line.size()) < 0) _exit(4);
    pause();
    _exit(0);
  }
  close(pids[1]);
  std::string line;
  char c = 0;
  while (read(pids[0], &c, 1) == 1 && c != '\n') line += c;
  close(pids[0]);
  ASSERT_FALSE(line.empty());
  const pid_t daemon = std::stoi(line);
  FileLock mine;
  EXPECT_EQ(mine.Take(lockPath), FileLock::Result::Busy) << "the job holds the lock";
  kill(owner, SIGKILL);
  waitpid(owner, nullptr, 0);
  EXPECT_TRUE(GoneWithin(daemon, std::chrono::seconds(3)));
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  FileLock::Result taken = FileLock::Result::Busy;
  while ((taken = mine.Take(lockPath)) == FileLock::Result::Busy && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(taken, FileLock::Result::Taken) << "free once the guardian is gone";
}

TEST(FileLock, OneHolderAtATimeAlsoWithinOneProcess) {
  TempFolder folder;
  const std::string path = (folder.path() / "a.lock").string();
  FileLock first;
  FileLock second;
  ASSERT_EQ(first.Take(path), FileLock::Result::Taken);
  EXPECT_EQ(second.Take(path), FileLock::Result::Busy);
  first.Release();
  EXPECT_EQ(second.Take(path), FileLock::Result::Taken);
  EXPECT_EQ(first.Take((folder.path() / "missing" / "a.lock").string()), FileLock::Result::Failed);
}

}  // namespace
