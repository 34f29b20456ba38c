// The number field sieve through the real CADO-NFS, driven as a user drives the program: a
// C60 forced through it (--nfs-digits 60) by --factor and by the a command; Esc and the ending
// signals end every process of the job, in a real terminal; a stopped job resumes from its folder; a second
// run finds the job locked; a job that fails twice leaves the cofactor composite with CADO-NFS's reason; the
// server here with two clients started apart on the loopback address. Skipped, saying so, where
// ALIQUEST_CADO_NFS names no cado-nfs.py.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "factor/factor_control.h"
#include "factor/factor_status.h"
#include "factor/nfs/nfs_job.h"
#include "factor/nfs/work_folder.h"
#include "tests/nfs/nfs_program.h"
#include "tests/support/literal_bignum.h"
#include "tests/support/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two primes of 30 digits (seeded, out of reach of the pretest's P-1 and curves) whose sum
// plus one is prime, so that the chain of their product ends one term later.
const std::string p = "681092640371450121373005886183";
const std::string q = "835669974621838295113641580439";

std::string Product() {
  BigNumber a, b, n;
  EXPECT_TRUE(literal::DecimalToBig(p, a));
  EXPECT_TRUE(literal::DecimalToBig(q, b));
  literal::MultiplyBig(a, b, n);
  return literal::BigToDecimal(n);
}

std::string NextTerm() {  // sigma(p q) - p q = p + q + 1
  BigNumber a, b, sum;
  EXPECT_TRUE(literal::DecimalToBig(p, a));
  EXPECT_TRUE(literal::DecimalToBig(q, b));
  EXPECT_TRUE(literal::AddBig(a, b, sum));
  EXPECT_TRUE(literal::AddSmallBig(sum, 1));
  return literal::BigToDecimal(sum);
}

const std::string n = Product();

// The options that send the C60 to CADO-NFS on four threads.
std::vector<std::string> Through(std::vector<std::string> more = {}) {
  std::vector<std::string> arguments{"--cado-nfs", CadoNfsForTests(), "--nfs-digits", "60", "--threads", "4"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The job folders (nfs-c60-FIRSTDIGITS-HASH) in `folder`.
std::vector<std::filesystem::path> JobFolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().filename().string().starts_with("nfs-c60-" + n.substr(0, 8) + "-"))
      found.push_back(entry.path());
  return found;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Waits until some process of the job (one whose command line names its folder) runs.
bool JobRuns(LiveProgram& program, const std::filesystem::path& under, int seconds) {
  return program.WaitUntil([&] { return !ProcessesHolding(under.string() + "/nfs-c60-").empty(); }, seconds);
}

std::string Listed(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line.substr(0, 200) + "\n";
  return text;
}

// Named as a user in CADO-NFS's folder names it, by a relative path.
TEST(CadoNfsProgram, ForcedC60ThroughFactorTheFolderGoesWhenTheFactorsAreIn) {
  SKIP_WITHOUT_CADO_NFS();
  TempFolder folder;
  const std::filesystem::path cache = folder.path() / "cache";
  const std::filesystem::path cado = CadoNfsForTests();
  std::vector<std::string> arguments = Through({"--factor", n});
  arguments[1] = "./" + cado.filename().string();
  LiveProgram program(arguments, cado.parent_path(), {{"XDG_CACHE_HOME", cache.string()}});
  ASSERT_TRUE(program.Started());
  const std::filesystem::path jobs = cache / "aliquest" / "nfs";
  EXPECT_TRUE(JobRuns(program, jobs, 60)) << "the job runs in the cache folder";
  EXPECT_EQ(program.Finish(300), 0) << program.errors;
  EXPECT_EQ(program.output, n + " = " + p + " * " + q + "\n");
  EXPECT_TRUE(std::filesystem::is_directory(jobs));
  EXPECT_TRUE(JobFolders(jobs).empty()) << "removed when the factors are in";
  EXPECT_EQ(Listed(ProcessesHolding(jobs.string())), "");
}

// The relations found so far, as the job's log says after `from`; 0 before any.
long RelationsIn(const std::string& log, size_t from = 0) {
  const std::string text = log.substr(std::min(from, log.size()));
  long last = 0;
  const std::regex total("total is now ([0-9]+)/");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), total); it != std::sregex_iterator(); ++it)
    last = std::stol((*it)[1]);
  return last;
}

// The a command in a real terminal, its chain file's last term the C60: the job's stage below
// the screen; SIGINT, SIGTERM, SIGHUP and SIGQUIT end every process of the job before the
// program ends, SIGKILL of the program ends them through the guardian; each time the chain
// file's line stays unfinished and the job's folder stays beside it.
TEST(CadoNfsProgram, EndingSignalsInARealTerminalLeaveNoProcessOfTheJob) {
  SKIP_WITHOUT_CADO_NFS();
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
    TempFolder folder;
    const std::string stopped = "   1. " + n + " = \r\n";
    folder.Write(n.substr(0, 8), stopped);
    LiveProgram program(Through(), folder.path(), {}, 40);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitFor("> Press <h> for help.", 20)) << program.output;
    program.Type("a" + n + "\ry");
    ASSERT_TRUE(program.WaitFor("NFS C60: sieving, ", 120))
        << strsignal(number) << ": the progress below the screen";
    ASSERT_TRUE(program.WaitUntil(
        [&] { return std::regex_search(program.output, std::regex("sieving, [1-9]")); }, 60))
        << "relations found";
    const std::vector<std::filesystem::path> jobs = JobFolders(folder.path());
    ASSERT_EQ(jobs.size(), 1u) << "beside the chain file";
    EXPECT_FALSE(ProcessesHolding(jobs[0].string()).empty());
    program.Signal(number);
    EXPECT_EQ(program.Finish(10), 128 + number) << strsignal(number);
    if (number == SIGKILL) {
      // The guardian saw our end of its pipe close: it ends the job within its grace.
      const bool gone = program.WaitUntil([&] { return ProcessesHolding(jobs[0].string()).empty(); }, 5);
      EXPECT_TRUE(gone) << Listed(ProcessesHolding(jobs[0].string()));
    } else {
      EXPECT_EQ(Listed(ProcessesHolding(jobs[0].string())), "")
          << strsignal(number) << ": gone before we ended";
      EXPECT_NE(program.output.rfind("\x1b[?1049l"), std::string::npos) << "the terminal given back";
    }
    // A killed program leaves the head without its line end; the next run ends it first.
    const std::string file = folder.Read(n.substr(0, 8));
    if (number == SIGKILL && file == stopped + "\r\n   1. " + n + " = ") continue;
    EXPECT_EQ(file, stopped + "\r\n" + stopped) << strsignal(number) << ": the line unfinished";
    EXPECT_TRUE(std::filesystem::is_directory(jobs[0])) << "kept for the next run";
  }
}

// Esc in a real terminal while the job sieves: "Terminated by user." within a second, no
// process of the job left, the chain file's line unfinished and the job's folder kept.
TEST(CadoNfsProgram, EscInARealTerminalStopsTheJobWithinASecond) {
  SKIP_WITHOUT_CADO_NFS();
  TempFolder folder;
  const std::string stopped = "   1. " + n + " = \r\n";
  folder.Write(n.substr(0, 8), stopped);
  LiveProgram program(Through(), folder.path(), {}, 40);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(program.WaitFor("> Press <h> for help.", 20)) << program.output;
  program.Type("a" + n + "\ry");
  ASSERT_TRUE(
      program.WaitUntil([&] { return std::regex_search(program.output, std::regex("sieving, [1-9]")); }, 180))
      << "relations found";
  const std::vector<std::filesystem::path> jobs = JobFolders(folder.path());
  ASSERT_EQ(jobs.size(), 1u);
  const size_t typed = program.output.size();
  const auto escAt = Clock::now();
  program.Type("\x1b");
  // The line wraps after "Terminated" (the term fills 69 columns): the renderer draws it in two runs.
  ASSERT_TRUE(program.WaitFor("by user.", 10, typed));
  EXPECT_NE(program.output.find("Terminated", typed), std::string::npos);
  const auto took = Clock::now() - escAt;
  EXPECT_LT(took, std::chrono::seconds(1))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_EQ(Listed(ProcessesHolding(jobs[0].string())), "") << "every process of the job has ended";
  program.Type("q");
  EXPECT_EQ(program.Finish(20), 0);
  EXPECT_EQ(folder.Read(n.substr(0, 8)), stopped + "\r\n" + stopped) << "the line unfinished";
  EXPECT_TRUE(std::filesystem::is_directory(jobs[0])) << "kept for the next run";
}

// A job stopped half-way (SIGTERM) goes on from the relations it had: the next run's sieving
// starts where the first stopped, and the chain is finished.
TEST(CadoNfsProgram, AStoppedJobResumesFromItsFolder) {
  SKIP_WITHOUT_CADO_NFS();
  TempFolder folder;
  const std::string stopped = "   1. " + n + " = \r\n";
  folder.Write(n.substr(0, 8), stopped);
  long had = 0;
  {
    LiveProgram first(Through(), folder.path());
    ASSERT_TRUE(first.Started());
    first.Type("a" + n + "\ny");
    ASSERT_TRUE(first.WaitUntil(
        [&] {
          const std::vector<std::filesystem::path> jobs = JobFolders(folder.path());
          had = jobs.empty() ? 0 : RelationsIn(ReadText(jobs[0] / "c60.log"));
          return had >= 10000;
        },
        180))
        << "relations found";
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Finish(10), 128 + SIGTERM);
  }
  const std::vector<std::filesystem::path> jobs = JobFolders(folder.path());
  ASSERT_EQ(jobs.size(), 1u);
  const std::string before = ReadText(jobs[0] / "c60.log");
  had = RelationsIn(before);

  LiveProgram second(Through(), folder.path());
  second.Type("a" + n + "\nyq");
  long resumedAt = 0;
  EXPECT_TRUE(second.WaitUntil(
      [&] {
        resumedAt = RelationsIn(ReadText(jobs[0] / "c60.log"), before.size());
        return resumedAt > 0 || !std::filesystem::exists(jobs[0]);
      },
      180));
  EXPECT_GT(resumedAt, had) << "the sieving went on from " << had << " relations";
  EXPECT_EQ(second.Finish(300), 0) << second.errors;
  const std::string next = NextTerm();
  EXPECT_NE(
      second.output.find("   1. " + n + " = " + p + " * " + q + "\n   2. " + next + " = " + next + "\n"),
      std::string::npos)
      << second.output;
  EXPECT_TRUE(JobFolders(folder.path()).empty()) << "removed when the factors are in";
  EXPECT_EQ(folder.Read(n.substr(0, 8)), stopped + "\r\n" + stopped + "\r\n   1. " + n + " = " + p + " * " +
                                             q + "\r\n   2. " + next + " = " + next + "\r\n\r\n");
}

// A chain file in a folder whose path holds blanks, quotes and shell characters, as users name
// their folders: CADO-NFS's own commands break on such a path, so the job runs there through a
// link from the cache folder; the factors come, the folder and the link go.
TEST(CadoNfsProgram, AFolderWhosePathHoldsBlanksAndQuotesTakesTheJob) {
  SKIP_WITHOUT_CADO_NFS();
  TempFolder folder;
  const std::filesystem::path chains = folder.path() / "chains of 'p q' & \"more\" (1; $x)";
  ASSERT_TRUE(std::filesystem::create_directory(chains));
  const std::filesystem::path links = folder.path() / "cache" / "aliquest" / "nfs-links";
  LiveProgram program(Through(), chains, {{"XDG_CACHE_HOME", (folder.path() / "cache").string()}});
  ASSERT_TRUE(program.Started());
  program.Type("a" + n + "\nyq");
  EXPECT_TRUE(program.WaitUntil(
      [&] {
        const std::vector<std::filesystem::path> jobs = JobFolders(chains);
        return jobs.size() == 1 && RelationsIn(ReadText(jobs[0] / "c60.log")) > 0;
      },
      180))
      << "the job sieves beside the chain file";
  EXPECT_EQ(program.Finish(300), 0) << program.errors;
  const std::string next = NextTerm();
  EXPECT_NE(
      program.output.find("   1. " + n + " = " + p + " * " + q + "\n   2. " + next + " = " + next + "\n"),
      std::string::npos)
      << program.output;
  EXPECT_TRUE(JobFolders(chains).empty()) << "removed when the factors are in";
  std::error_code error;
  EXPECT_TRUE(std::filesystem::is_empty(links, error)) << "the link removed with it";
  EXPECT_EQ(Listed(ProcessesHolding(links.string())), "");
}

// The folder of a job deleted while it sieves: the chain file's whole folder (one whose path
// CADO-NFS takes through a link from the cache folder), or the job's folder alone. The job
// ends at once with every process of it, nothing is left pointing at the folder (the link
// goes, nothing is made again in its place), and the a command says what happened under
// "Unable to factor." and goes back to the menu. Before, CADO-NFS ran on into its tracebacks,
// the second run could not start ("cannot run .../cado-nfs.py: No such file or directory")
// and the link was left pointing nowhere.
TEST(CadoNfsProgram, AJobWhoseFolderIsDeletedEndsCleanlyAndSaysSo) {
  SKIP_WITHOUT_CADO_NFS();
  struct Case {
    const char* chains;  // the chain file's folder, in the test's folder
    bool whole;          // the chain file's folder deleted, else the job's folder alone
  } cases[] = {{"my chains (1)", true}, {"chains", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chains);
    TempFolder folder;
    const std::filesystem::path chains = folder.path() / c.chains;
    ASSERT_TRUE(std::filesystem::create_directory(chains));
    const std::filesystem::path links = folder.path() / "cache" / "aliquest" / "nfs-links";
    LiveProgram program(Through(), chains, {{"XDG_CACHE_HOME", (folder.path() / "cache").string()}});
    ASSERT_TRUE(program.Started());
    program.Type("a" + n + "\nyq");
    std::filesystem::path job;
    EXPECT_TRUE(program.WaitUntil(
        [&] {
          const std::vector<std::filesystem::path> jobs = JobFolders(chains);
          if (jobs.size() != 1 || RelationsIn(ReadText(jobs[0] / "c60.log")) == 0) return false;
          job = jobs[0];
          return true;
        },
        180))
        << "the job sieves beside the chain file";
    ASSERT_FALSE(job.empty());
    const std::string named = std::filesystem::canonical(job).string();
    // As rm -rf does it while CADO-NFS writes there: again until it is gone.
    std::error_code removing;
    for (int tries = 0; tries < 100 && std::filesystem::exists(c.whole ? chains : job); ++tries)
      std::filesystem::remove_all(c.whole ? chains : job, removing);
    EXPECT_EQ(program.Finish(120), 0) << program.errors;
    EXPECT_NE(program.output.find("   1. " + n + " = Unable to factor.\nCADO-NFS: the work folder " + named +
                                  " was removed or moved while the job ran.\n"),
              std::string::npos)
        << program.output;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(job))) << "nothing made again";
    std::error_code error;
    EXPECT_TRUE(!std::filesystem::exists(links) || std::filesystem::is_empty(links, error))
        << "the link removed";
    EXPECT_EQ(Listed(ProcessesHolding(named)), "");
    EXPECT_EQ(Listed(ProcessesHolding(links.string())), "");
  }
}

// The record run's way with a job another run holds (shards in one folder meet the same
// families): it waits, and once the holder is done (here it removes the folder, as it does when
// its factors are in) it runs the job itself and gets the factors, so its records are those of
// a run that met the number alone.
TEST(CadoNfsJob, ARecordRunWaitsForTheRunHoldingTheJobAndThenFactors) {
  SKIP_WITHOUT_CADO_NFS();
  TempFolder folder;
  NfsSettings nfs;
  nfs.program = CadoNfsForTests();
  nfs.digits = 60;
  nfs.folder = folder.path().string();
  nfs.waitForHeldJob = true;
  auto held = std::make_unique<NfsWorkFolder>();
  std::string reason;
  ASSERT_EQ(held->Open(nfs.folder, n, reason), NfsWorkFolder::Opened::Ready) << reason;
  FactorControl control;
  control.nfs = &nfs;
  control.threads = 4;
  std::mutex noticesMutex;
  std::vector<std::string> notices;
  control.notice = [&](const std::string& line) {
    const std::lock_guard<std::mutex> hold(noticesMutex);
    notices.push_back(line);
  };
  BigNumber number;
  ASSERT_TRUE(literal::DecimalToBig(n, number));
  std::vector<BigNumber> factors;
  std::atomic<int> status{-1};
  std::thread job([&] { status = NfsFactor(number, control, factors); });
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(status.load(), -1) << "waiting for the holder";
  EXPECT_EQ(Listed(ProcessesHolding(folder.path().string())), "") << "no job of its own meanwhile";
  held->Remove();
  job.join();
  EXPECT_EQ(status.load(), FactorComplete);
  std::vector<std::string> found;
  for (const BigNumber& factor : factors) found.push_back(literal::BigToDecimal(factor));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{p, q}));
  EXPECT_TRUE(notices.empty()) << notices.at(0);
  EXPECT_TRUE(JobFolders(folder.path()).empty()) << "removed when the factors are in";
}

TEST(CadoNfsProgram, ASecondRunFindsTheJobLockedAndSaysSo) {
  SKIP_WITHOUT_CADO_NFS();
  TempFolder folder;
  const std::vector<std::pair<std::string, std::string>> cache{{"XDG_CACHE_HOME", folder.path().string()}};
  LiveProgram first(Through({"--factor", n}), folder.path(), cache);
  ASSERT_TRUE(first.Started());
  const std::filesystem::path jobs = folder.path() / "aliquest" / "nfs";
  ASSERT_TRUE(JobRuns(first, jobs, 60));
  LiveProgram second(Through({"--factor", n}), folder.path(), cache);
  EXPECT_EQ(second.Finish(120), 1);
  EXPECT_EQ(second.output, n + " = (" + n + ")\n");
  EXPECT_EQ(second.errors, "aliquest: " + n + ": CADO-NFS: work folder " + JobFolders(jobs).at(0).string() +
                               " is in use by another run.\n");
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Finish(10), 128 + SIGTERM);
}

// A run whose linear algebra fails by a setting (block size 65, which its program refuses):
// tried again in the kept folder with more relations, which fails the same way; the number
// stays composite with CADO-NFS's reason, by --factor and then by the a command, whose next
// run asks for more relations still.
TEST(CadoNfsProgram, AJobThatFailsTwiceLeavesTheCofactorCompositeWithItsReason) {
  SKIP_WITHOUT_CADO_NFS();
  TempFolder folder;
  const std::vector<std::string> failing = Through({"--nfs-setting", "tasks.linalg.m=65"});
  const std::string reason =
      "CADO-NFS: Linear Algebra: Currently for p=2 bwc supports only block sizes which are multiples of 64";
  std::vector<std::string> factor = failing;
  factor.insert(factor.end(), {"--factor", n});
  LiveProgram program(factor, folder.path(), {{"XDG_CACHE_HOME", folder.path().string()}});
  EXPECT_EQ(program.Finish(600), 1);
  EXPECT_EQ(program.output, n + " = (" + n + ")\n");
  EXPECT_EQ(program.errors.find("aliquest: " + n + ": " + reason), 0u) << program.errors;
  const std::filesystem::path jobs = folder.path() / "aliquest" / "nfs";
  ASSERT_EQ(JobFolders(jobs).size(), 1u) << "kept";
  const std::filesystem::path job = JobFolders(jobs)[0];
  const std::string log = ReadText(job / "c60.log");
  std::smatch wanted;
  ASSERT_TRUE(std::regex_search(log, wanted, std::regex("We want ([0-9]+) relation")));
  const long chosen = std::stol(wanted[1]);
  EXPECT_NE(log.find("tasks.sieve.rels_wanted="), std::string::npos) << "the second run asked for more";
  std::smatch recorded;
  const std::string jobFile = ReadText(job / "aliquest.job");
  ASSERT_TRUE(std::regex_search(jobFile, recorded, std::regex("relations ([0-9]+)\nattempts 2\n")));
  EXPECT_GT(std::stol(recorded[1]), chosen * 3 / 2) << "the next run asks for more again";

  // The a command continuing a chain file beside the kept job: "Unable to factor.", the reason.
  const std::string stopped = "   1. " + n + " = \r\n";
  const std::string chainName = n.substr(0, 8);
  std::filesystem::path chainFile = jobs / chainName;
  std::ofstream(chainFile, std::ios::binary) << stopped;
  const ProgramRun run = RunAliquest(failing, "a" + n + "\nyq", jobs, 600);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.transcript.find("   1. " + n + " = Unable to factor.\n" + reason), std::string::npos)
      << run.transcript;
  EXPECT_EQ(ReadText(chainFile), stopped + "\r\n   1. " + n + " = \r\n") << "the line unfinished";
}

// The record run takes CADO-NFS as the a command does, within --effort only, each job on its
// worker's one thread: the chain of 552 meets a C60 (a p25 times a p36) at its 336th term and a
// C61 beyond the effort at its 353rd. The shard's file is the one the quadratic sieve makes.
TEST(CadoNfsProgram, TheRecordRunWithinItsEffortOnItsWorkersThreads) {
  SKIP_WITHOUT_CADO_NFS();
  TempFolder sieved;
  const ProgramRun reference =
      RunAliquest({"--threads", "2", "--effort", "60", "--shard", "s", "552", "552"}, "", sieved.path(), 120);
  ASSERT_EQ(reference.exitCode, 0);
  const std::string expected = sieved.Read("s");

  TempFolder folder;
  LiveProgram program({"--cado-nfs", CadoNfsForTests(), "--nfs-digits", "60", "--threads", "2", "--effort",
                       "60", "--shard", "s", "552", "552"},
                      folder.path());
  ASSERT_TRUE(program.Started());
  std::vector<std::string> job;
  ASSERT_TRUE(program.WaitUntil(
      [&] {
        job = ProcessesHolding(folder.path().string() + "/nfs-c60-");
        return !job.empty();
      },
      120))
      << "a job beside the shard's file";
  EXPECT_NE(job.front().find("--server-threads 1 --slaves 1 --client-threads 1"), std::string::npos)
      << job.front() << ": one worker's one thread";
  EXPECT_EQ(program.Finish(900), 0) << program.errors;
  EXPECT_EQ(folder.Read("s"), expected) << "the same records";
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("nfs-")) << entry.path() << " removed";

  // One digit less of effort: the C60 is out of reach, no job starts, the records are those
  // of the same effort without CADO-NFS.
  TempFolder short1;
  TempFolder short2;
  const ProgramRun without =
      RunAliquest({"--threads", "2", "--effort", "59", "--shard", "s", "552", "552"}, "", short1.path(), 120);
  const ProgramRun with = RunAliquest({"--cado-nfs", CadoNfsForTests(), "--nfs-digits", "60", "--threads",
                                       "2", "--effort", "59", "--shard", "s", "552", "552"},
                                      "", short2.path(), 120);
  ASSERT_EQ(with.exitCode, 0);
  EXPECT_EQ(short2.Read("s"), short1.Read("s"));
  for (const auto& entry : std::filesystem::directory_iterator(short2.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("nfs-")) << entry.path() << ": no job";
}

// The server on this machine through aliquest, two clients started apart on 127.0.0.1 with the
// address and certificate the job's log gives.
TEST(CadoNfsProgram, TheServerHereAndTwoClientsOnTheLoopbackAddress) {
  SKIP_WITHOUT_CADO_NFS();
  TempFolder folder;
  LiveProgram program(
      Through({"--nfs-server", "--nfs-setting", "server.whitelist=127.0.0.1/32", "--factor", n}),
      folder.path(), {{"XDG_CACHE_HOME", folder.path().string()}});
  ASSERT_TRUE(program.Started());
  const std::filesystem::path jobs = folder.path() / "aliquest" / "nfs";
  std::smatch found;
  std::string log;
  ASSERT_TRUE(program.WaitUntil(
      [&] {
        const std::vector<std::filesystem::path> job = JobFolders(jobs);
        log = job.empty() ? "" : ReadText(job[0] / "c60.log");
        return std::regex_search(log, found, std::regex("--server=(\\S+) --certsha1=([0-9a-f]+)"));
      },
      120))
      << log;
  const std::string url = found[1];
  const std::string certificate = found[2];
  const std::string client =
      (std::filesystem::path(CadoNfsForTests()).parent_path() / "cado-nfs-client.py").string();
  std::vector<pid_t> clients;
  for (int i = 0; i < 2; ++i) {
    const std::filesystem::path base = folder.path() / ("client" + std::to_string(i));
    std::filesystem::create_directories(base);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setpgid(0, 0);  // ended with everything it starts, by its group
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      const std::string server = "--server=" + url;
      const std::string sha = "--certsha1=" + certificate;
      const std::string basepath = "--basepath=" + base.string();
      const std::string id = "--clientid=loopback" + std::to_string(i);
      execl("/usr/bin/env", "env", "python3", client.c_str(), server.c_str(), sha.c_str(), basepath.c_str(),
            id.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(pid, pid);
    clients.push_back(pid);
  }
  const int status = program.Finish(600);
  for (const pid_t pid : clients) {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  EXPECT_EQ(status, 0) << program.errors;
  EXPECT_EQ(program.output, n + " = " + p + " * " + q + "\n");
  EXPECT_TRUE(JobFolders(jobs).empty());
}

}  // namespace
