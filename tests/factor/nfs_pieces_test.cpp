// The number field sieve driver's pieces that need no CADO-NFS: reading its log, checking its
// answer, its command line and threads, the work folder's name, lock and job file. The log
// lines are CADO-NFS's own, as its runs on this machine wrote them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bignum/decimal.h"
#include "factor/factorise.h"
#include "factor/nfs/cado_command.h"
#include "factor/nfs/cado_log.h"
#include "factor/nfs/nfs_job.h"
#include "factor/nfs/work_folder.h"
#include "tests/support/literal_bignum.h"
#include "tests/support/run_program.h"

namespace {

BigNumber Number(const std::string& text) {
  BigNumber n{};
  EXPECT_TRUE(literal::DecimalToBig(text, n)) << text;
  return n;
}

std::string Product(const std::string& a, const std::string& b) {
  BigNumber p;
  literal::MultiplyBig(Number(a), Number(b), p);
  return literal::BigToDecimal(p);
}

const char* const sievingLog =
    "Info:root: Using default parameter file /cado/parameters/factor/params.c60\n"
    "Info:Polynomial Selection (size optimized): Starting\n"
    "Info:Polynomial Selection (size optimized): Marking workunit c60_polyselect1_0-5000 as ok (50.0% => ETA "
    "Unknown)\n"
    "Info:Polynomial Selection (root optimized): Marking workunit c60_polyselect2_0-1 as ok (40.0% => ETA "
    "Fri "
    "Dec 25 12:15:04 2026)\n"
    "Info:Lattice Sieving: Starting\n"
    "Info:Lattice Sieving: We want 49264 relation(s)\n"
    "Info:Lattice Sieving: Found 5815 relations in '/w/c60.upload/c60.62000-64000.gz', total is now "
    "6023/49264\n"
    "Info:Lattice Sieving: Marking workunit c60_sieving_62000-64000 as ok (12.2% => ETA Fri Dec 25 12:15:37 "
    "2026)\n";

TEST(CadoLog, StagesRelationsAndTheExpectedEnd) {
  CadoLog log;
  EXPECT_EQ(log.stage(), NfsStage::Starting);
  // Split anywhere, even inside a line: the same reading.
  const std::string text = sievingLog;
  log.Take(text.substr(0, 130));
  EXPECT_EQ(log.stage(), NfsStage::PolynomialSelection);
  log.Take(text.substr(130, 400));
  log.Take(text.substr(530));
  EXPECT_EQ(log.stage(), NfsStage::Sieving);
  EXPECT_EQ(log.relationsFound(), 6023u);
  EXPECT_EQ(log.relationsNeeded(), 49264u);
  EXPECT_EQ(log.expectedEnd(), "Fri Dec 25 12:15:37 2026");
  EXPECT_FALSE(log.sievingDone());

  log.TakeLine("Info:Lattice Sieving: Reached target of 49264 relations, now have 53969");
  EXPECT_TRUE(log.sievingDone());
  EXPECT_EQ(log.relationsFound(), 53969u);
  log.TakeLine("Info:Filtering - Duplicate Removal, splitting pass: Starting");
  EXPECT_EQ(log.stage(), NfsStage::Filtering);
  EXPECT_EQ(log.expectedEnd(), "") << "the sieving's end is not the filtering's";
  log.TakeLine("Info:Linear Algebra: Starting");
  log.TakeLine("Info:Linear Algebra: krylov: N=64 ; ETA (N=256): Fri Dec 25 12:15:18 2026 [0.001 s/iter]");
  EXPECT_EQ(log.stage(), NfsStage::LinearAlgebra);
  EXPECT_EQ(log.expectedEnd(), "Fri Dec 25 12:15:18 2026");
  log.TakeLine("Info:Linear Algebra: lingen ETA: not available yet");
  EXPECT_EQ(log.expectedEnd(), "");
  log.TakeLine("Info:Quadratic Characters: Starting");
  EXPECT_EQ(log.stage(), NfsStage::SquareRoot);
  EXPECT_STREQ(NfsStageName(log.stage()), "square root");
  // Lines of no task and tasks of no stage change nothing.
  log.TakeLine("c4: -360");
  log.TakeLine("Info:API server: Sending workunit c60_sieving_88000-90000 to client localhost+2");
  EXPECT_EQ(log.stage(), NfsStage::SquareRoot);
}

TEST(CadoLog, TheFailedProgramsOwnLineIsTheReason) {
  struct Case {
    std::vector<std::string> lines;
    std::string reason;
  } cases[] = {
      {{"Info:Linear Algebra: Starting",
        "Error:Linear Algebra: Program run on server failed with exit code 255",
        "Error:Linear Algebra: Command line was: /cado/linalg/bwc/bwc.pl :complete 'thr=4' 'm=65'",
        std::string("Error:Linear Algebra: Stderr output (last 10 lines only) follows (stored in file ") +
            "/w/c60.bwc.stderr.1):",
        std::string("Error:Linear Algebra: \tCurrently for p=2 bwc supports only block sizes which are ") +
            "multiples of 64 at bwc.pl line 393.",
        "Error:Linear Algebra: \t", "Traceback (most recent call last):", "Exception: Program failed"},
       std::string("Linear Algebra: Currently for p=2 bwc supports only block sizes which are multiples ") +
           "of 64 at bwc.pl line 393."},
      {{"Error:Linear Algebra: Program run on server failed with exit code 1",
        std::string("Error:Linear Algebra: Stderr output (last 10 lines only) follows (stored in file ") +
            "/w/c90.bwc.stderr.1):",
        "Error:Linear Algebra: \tlingen: checking the generator", "Error:Linear Algebra: \t",
        "Error:Linear Algebra: \tCould not find the required set of solutions (nlucky=0)"},
       "Linear Algebra: Could not find the required set of solutions (nlucky=0)"},
      {{"Info:Lattice Sieving: Starting",
        "Critical:Complete Factorization: Premature exit within Lattice Sieving. Bye."},
       "Complete Factorization: Premature exit within Lattice Sieving. Bye."},
      {{"Info:Lattice Sieving: Starting",
        "Traceback (most recent call last):", "ModuleNotFoundError: No module named 'flask'"},
       "ModuleNotFoundError: No module named 'flask'"},
  };
  for (const Case& c : cases) {
    CadoLog log;
    for (const std::string& line : c.lines) log.TakeLine(line);
    EXPECT_EQ(log.FailureReason(), c.reason);
  }
}

// A quote of CADO-NFS's text keeps 200 bytes; past them it is cut at a character's start and
// the characters left out are counted.
TEST(CadoLog, ALongTextIsQuotedCutAndCounted) {
  const std::string x200(200, 'x');
  const std::string e = "\xc3\xa9";  // two bytes, one character
  struct Case {
    std::string text, quoted;
  } cases[] = {
      {"", ""},
      {x200, x200},
      {x200 + "y", x200 + "... (1 more characters cut)"},
      {std::string(3000, '7'), std::string(200, '7') + "... (2800 more characters cut)"},
      // byte 200 is the second of a character: the cut goes before it
      {std::string(199, 'x') + e + "zz", std::string(199, 'x') + "... (3 more characters cut)"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedCadoText(c.text), c.quoted) << c.text.size();
  // The log's reason is such a quote, also when its line is the last one the log holds.
  CadoLog log;
  log.TakeLine("Error:Lattice Sieving: " + std::string(500, 'q'));
  EXPECT_EQ(log.FailureReason(),
            "Lattice Sieving: " + std::string(183, 'q') + "... (317 more characters cut)");
  CadoLog last;
  last.TakeLine(std::string(400, 'z'));
  EXPECT_EQ(last.FailureReason(), std::string(200, 'z') + "... (200 more characters cut)");
  std::vector<BigNumber> factors;
  std::string reason;
  EXPECT_FALSE(CheckNfsFactors(Number("91"), std::string(1000, '7'), factors, reason));
  EXPECT_EQ(reason, "CADO-NFS answered '" + std::string(200, '7') +
                        "... (800 more characters cut)', not a list of factors");
}

TEST(NfsAnswer, OnlyTheNumbersPrimeFactorsPass) {
  const std::string p = "618322227389135445775113891587";
  const std::string q = "876581481433057871436448974637";
  const std::string n = Product(p, q);
  const std::string p2 = Product(p, p);
  std::vector<BigNumber> factors;
  std::string reason;
  ASSERT_TRUE(CheckNfsFactors(Number(n), p + " " + q, factors, reason)) << reason;
  ASSERT_EQ(factors.size(), 2u);
  EXPECT_EQ(literal::BigToDecimal(factors[0]), p);
  // A repeated prime is given once for each time it divides.
  EXPECT_TRUE(CheckNfsFactors(Number(Product(p2, q)), p + " " + p + " " + q, factors, reason)) << reason;
  struct Case {
    std::string number, answer;
  } refused[] = {
      {n, p},                          // the product is not the number
      {n, p + " " + q + " " + q},      // too many
      {n, n},                          // the number itself, not prime
      {Product(p2, q), p2 + " " + q},  // a composite factor
      {n, "1 " + p + " " + q},         // 1 is no factor
      {n, p + " x" + q},               // not a number
      {n, ""},                         // nothing
      {n, Product(q, "3") + " " + p},  // does not divide
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(CheckNfsFactors(Number(c.number), c.answer, factors, reason)) << c.answer;
    EXPECT_FALSE(reason.empty());
  }
}

TEST(NfsAnswer, ExpectedEndShortened) {
  EXPECT_EQ(ShortExpectedEnd("Fri Dec 25 12:15:37 2026"), "Dec 25 12:15");
  EXPECT_EQ(ShortExpectedEnd("soon"), "soon");
  EXPECT_EQ(ShortExpectedEnd("Fri Dec 25 12:15 2026"), "Fri Dec 25 12:15 2026");
}

TEST(CadoCommand, ThreadsNeverExceedTheJobs) {
  for (unsigned threads = 1; threads <= 64; ++threads) {
    const CadoThreads split = SplitThreads(threads);
    EXPECT_LE(split.clients * split.clientThreads, threads) << threads;
    EXPECT_GE(split.clients, 1u);
    EXPECT_EQ(split.serverThreads, threads);
    // Every thread sieves when the count allows it.
    if (threads % 2 == 0 || threads % 3 == 0) {
      EXPECT_EQ(split.clients * split.clientThreads, threads);
    }
  }
  EXPECT_EQ(SplitThreads(8).clientThreads, 2u);
  EXPECT_EQ(SplitThreads(15).clientThreads, 3u);
  EXPECT_EQ(SplitThreads(7).clients, 7u);
}

TEST(CadoCommand, NumberAndSettingsBeforeTheOptionsOursLast) {
  NfsSettings nfs;
  nfs.program = "/opt/cado/cado-nfs.py";
  nfs.settings = {"tasks.workdir=/elsewhere", "server.port=8001"};
  const std::vector<std::string> arguments = CadoArguments(nfs, "1234567", "/w/nfs-c7", 8, 65000);
  const std::vector<std::string> expected = {"/opt/cado/cado-nfs.py",
                                             "1234567",
                                             "tasks.workdir=/elsewhere",
                                             "server.port=8001",
                                             "tasks.workdir=/w/nfs-c7",
                                             "tasks.sieve.rels_wanted=65000",
                                             "--no-colors",
                                             "--server-threads",
                                             "8",
                                             "--slaves",
                                             "4",
                                             "--client-threads",
                                             "2"};
  EXPECT_EQ(arguments, expected);
  nfs.serverOnly = true;
  const std::vector<std::string> server = CadoArguments(nfs, "1234567", "/w/nfs-c7", 3, 0);
  const std::vector<std::string> expectedServer = {"/opt/cado/cado-nfs.py",
                                                   "1234567",
                                                   "tasks.workdir=/elsewhere",
                                                   "server.port=8001",
                                                   "tasks.workdir=/w/nfs-c7",
                                                   "--no-colors",
                                                   "--server-threads",
                                                   "3",
                                                   "--server"};
  EXPECT_EQ(server, expectedServer);
}

TEST(CadoCommand, WhatIsNoWorkingCadoNfsIsRefused) {
  TempFolder folder;
  EXPECT_NE(CheckCadoNfs((folder.path() / "missing").string()).find("is not an executable file"),
            std::string::npos);
  EXPECT_NE(CheckCadoNfs("/bin/true").find("is not a working CADO-NFS"), std::string::npos);
  EXPECT_NE(CheckCadoNfs(folder.path().string()).find("is not an executable file"), std::string::npos);
}

TEST(NfsWorkFolder, NamedByTheNumberLockedAndKeptAcrossRuns) {
  const std::string n =
      "1113456869562341810519363583127829995590382532229511445122261713517219114633699599147896212885786073";
  const std::string name = NfsFolderName(n);
  EXPECT_EQ(name.substr(0, 18), "nfs-c100-11134568-");
  EXPECT_EQ(name.size(), 26u);
  EXPECT_NE(NfsFolderName(n.substr(0, 99) + "4"), name) << "the hash tells numbers of one head apart";

  TempFolder base;
  const std::string deeper = (base.path() / "a" / "b").string();  // made when missing
  std::string reason;
  {
    NfsWorkFolder folder;
    ASSERT_EQ(folder.Open(deeper, n, reason), NfsWorkFolder::Opened::Ready) << reason;
    EXPECT_EQ(folder.path(), deeper + "/" + name);
    EXPECT_EQ(folder.relationsWanted(), 0u);
    NfsWorkFolder second;
    EXPECT_EQ(second.Open(deeper, n, reason), NfsWorkFolder::Opened::Busy);
    EXPECT_NE(reason.find("is in use by another run"), std::string::npos) << reason;
    EXPECT_TRUE(folder.Record(64000, 2));
    base.Write("a/b/" + name + "/c100.db", "CADO-NFS's");
  }
  NfsWorkFolder again;
  ASSERT_EQ(again.Open(deeper, n, reason), NfsWorkFolder::Opened::Ready) << reason;
  EXPECT_EQ(again.relationsWanted(), 64000u);
  EXPECT_EQ(again.attempts(), 2);
  EXPECT_EQ(base.Read("a/b/" + name + "/c100.db"), "CADO-NFS's");
  again.Empty();
  EXPECT_FALSE(std::filesystem::exists(again.path() + "/c100.db"));
  EXPECT_TRUE(std::filesystem::exists(again.path() + "/aliquest.job"));
  again.Remove();
  EXPECT_FALSE(std::filesystem::exists(again.path()));

  // A folder of the same name holding another number's job is not used for this one.
  std::filesystem::create_directories(deeper + "/" + name);
  base.Write("a/b/" + name + "/aliquest.job", "number 12345\nrelations 0\nattempts 0\n");
  NfsWorkFolder other;
  EXPECT_EQ(other.Open(deeper, n, reason), NfsWorkFolder::Opened::Failed);
  EXPECT_NE(reason.find("holds the job of another number"), std::string::npos) << reason;
}

// The cache folder for one test, given back at its end.
class CacheHome {
 public:
  explicit CacheHome(const std::string& path) {
    if (const char* was = std::getenv("XDG_CACHE_HOME")) was_ = was, had_ = true;
    setenv("XDG_CACHE_HOME", path.c_str(), 1);
  }
  ~CacheHome() { had_ ? setenv("XDG_CACHE_HOME", was_.c_str(), 1) : unsetenv("XDG_CACHE_HOME"); }
  CacheHome(const CacheHome&) = delete;
  CacheHome& operator=(const CacheHome&) = delete;

 private:
  std::string was_;
  bool had_ = false;
};

// CADO-NFS's commands break on a blank, a quote or a shell character in the work folder's path
// (seen: "Client Launcher: DEAD", "Program run on server failed"): such a folder is given to it
// through a link from the cache folder, the same link each time, removed with the folder.
TEST(NfsWorkFolder, APathCadoNfsCannotTakeIsGivenThroughALink) {
  const std::string n = Product("681092640371450121373005886183", "835669974621838295113641580439");
  TempFolder base;
  const CacheHome cache((base.path() / "cache").string());
  const std::filesystem::path links = base.path() / "cache" / "aliquest" / "nfs-links";
  const auto taken = [](const std::string& path) {
    return path.find_first_not_of(
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,=:@%~") ==
           std::string::npos;
  };
  ASSERT_TRUE(taken(base.path().string())) << "the test's own folder";
  std::string reason;
  for (const std::string plain : {"chains", "run-2.1+x@y,z=1:%~"}) {
    NfsWorkFolder folder;
    ASSERT_EQ(folder.Open((base.path() / plain).string(), n, reason), NfsWorkFolder::Opened::Ready) << reason;
    EXPECT_EQ(folder.jobPath(), folder.path()) << plain;
    folder.Remove();
  }
  for (const std::string bad : {"my chains", "it's", "say \"x\"", "$HOME", "a&b", "a;b", "no#1", "(1)", "a|b",
                                "back\\slash", "tab\there", "new\nline", "`x`", "a*?"}) {
    std::string first;
    {
      NfsWorkFolder folder;
      ASSERT_EQ(folder.Open((base.path() / bad).string(), n, reason), NfsWorkFolder::Opened::Ready) << reason;
      first = folder.jobPath();
      EXPECT_NE(first, folder.path()) << bad;
      EXPECT_TRUE(taken(first)) << first;
      EXPECT_EQ(std::filesystem::path(first).parent_path(), links);
      EXPECT_TRUE(std::filesystem::is_symlink(first)) << first;
      EXPECT_EQ(std::filesystem::canonical(first), std::filesystem::canonical(folder.path())) << bad;
    }
    // Kept with the folder for the next run, and given again as it was: CADO-NFS resumes by it.
    NfsWorkFolder again;
    ASSERT_EQ(again.Open((base.path() / bad).string(), n, reason), NfsWorkFolder::Opened::Ready) << reason;
    EXPECT_EQ(again.jobPath(), first) << bad;
    again.Remove();
    EXPECT_FALSE(std::filesystem::exists(again.path())) << bad;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(first))) << bad;
  }

  // A link of that name that points elsewhere (a folder moved, a crash) is made again.
  NfsWorkFolder moved;
  const std::string spaced = (base.path() / "my chains").string();
  ASSERT_EQ(moved.Open(spaced, n, reason), NfsWorkFolder::Opened::Ready) << reason;
  const std::string link = moved.jobPath();
  moved.Remove();
  std::filesystem::create_directory_symlink(base.path(), link);
  ASSERT_EQ(moved.Open(spaced, n, reason), NfsWorkFolder::Opened::Ready) << reason;
  EXPECT_EQ(moved.jobPath(), link);
  EXPECT_EQ(std::filesystem::canonical(link), std::filesystem::canonical(moved.path()));
  moved.Remove();

  // With no cache folder CADO-NFS could take either, the job is refused with the reason, and the
  // folder's lock is let go.
  {
    const CacheHome spacedCache((base.path() / "the cache").string());
    NfsWorkFolder refused;
    EXPECT_EQ(refused.Open(spaced, n, reason), NfsWorkFolder::Opened::Failed);
    EXPECT_NE(reason.find("CADO-NFS cannot work in " + spaced + "/nfs-c60-"), std::string::npos) << reason;
  }
  NfsWorkFolder after;
  EXPECT_EQ(after.Open(spaced, n, reason), NfsWorkFolder::Opened::Ready) << reason;
}

// The chain file's folder removed or moved while a job runs there: the job's folder counts as
// gone, and abandoning it removes its link and what stands at its path again without a job
// file (a folder CADO-NFS made anew), never a folder another run has taken since nor the moved one.
TEST(NfsWorkFolder, AFolderRemovedOrMovedUnderTheJobIsAbandonedLeavingNothingPointingAtIt) {
  const std::string n = Product("681092640371450121373005886183", "835669974621838295113641580439");
  TempFolder base;
  const CacheHome cache((base.path() / "cache").string());
  const std::filesystem::path links = base.path() / "cache" / "aliquest" / "nfs-links";
  const std::filesystem::path chains = base.path() / "my chains";
  std::string reason;
  auto linkGone = [](const std::string& link) {
    return !std::filesystem::exists(std::filesystem::symlink_status(link));
  };

  {  // moved away: the moved folder stays as it is, the link goes
    NfsWorkFolder folder;
    ASSERT_EQ(folder.Open(chains.string(), n, reason), NfsWorkFolder::Opened::Ready) << reason;
    EXPECT_FALSE(folder.Gone());
    std::filesystem::rename(chains, base.path() / "moved chains");
    EXPECT_TRUE(folder.Gone());
    const std::string link = folder.jobPath();
    folder.Abandon();
    EXPECT_TRUE(linkGone(link));
    EXPECT_TRUE(std::filesystem::exists(base.path() / "moved chains" / NfsFolderName(n) / "aliquest.job"));
    EXPECT_FALSE(std::filesystem::exists(chains)) << "nothing made again";
  }
  {  // removed, and made again empty meanwhile: that goes too
    NfsWorkFolder folder;
    ASSERT_EQ(folder.Open(chains.string(), n, reason), NfsWorkFolder::Opened::Ready) << reason;
    std::filesystem::remove_all(chains);
    std::filesystem::create_directories(folder.path() + "/c60.upload");
    EXPECT_TRUE(folder.Gone());
    const std::string link = folder.jobPath();
    folder.Abandon();
    EXPECT_TRUE(linkGone(link));
    EXPECT_FALSE(std::filesystem::exists(folder.path()));
  }
  {  // removed, and taken since by another run: its folder and link stay
    NfsWorkFolder folder;
    ASSERT_EQ(folder.Open(chains.string(), n, reason), NfsWorkFolder::Opened::Ready) << reason;
    std::filesystem::remove_all(chains);
    NfsWorkFolder other;
    ASSERT_EQ(other.Open(chains.string(), n, reason), NfsWorkFolder::Opened::Ready) << reason;
    EXPECT_TRUE(folder.Gone());
    EXPECT_FALSE(other.Gone());
    folder.Abandon();
    EXPECT_TRUE(std::filesystem::exists(other.path() + "/aliquest.job"));
    EXPECT_EQ(std::filesystem::canonical(other.jobPath()), std::filesystem::canonical(other.path()));
    other.Remove();
  }
  std::error_code error;
  EXPECT_TRUE(std::filesystem::is_empty(links, error));
}

// A job whose folder is removed while it runs (here the program removes it itself and waits)
// is ended at once, not waited out nor run again, and gives the cofactor up saying why.
TEST(NfsJob, AJobWhoseFolderIsRemovedIsEndedAndGivenUp) {
  const std::string decimal = Product("681092640371450121373005886183", "835669974621838295113641580439");
  TempFolder base;
  base.Write("cado-nfs.py", "#!/bin/sh\necho ran >> \"" + (base.path() / "runs").string() +
                                "\"\nrm -rf \"$PWD\"\nexec sleep 60\n");
  ASSERT_EQ(chmod((base.path() / "cado-nfs.py").c_str(), 0755), 0);
  NfsSettings nfs;
  nfs.program = (base.path() / "cado-nfs.py").string();
  nfs.digits = 60;
  nfs.folder = (base.path() / "chains").string();
  FactorControl control;
  control.nfs = &nfs;
  std::vector<std::string> notices;
  control.notice = [&notices](const std::string& line) { notices.push_back(line); };
  std::vector<BigNumber> factors;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(NfsFactor(Number(decimal), control, factors), FactorFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "ended, not waited out";
  EXPECT_EQ(base.Read("runs"), "ran\n") << "not run again";
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "CADO-NFS: the work folder " + nfs.folder + "/" + NfsFolderName(decimal) +
                            " was removed or moved while the job ran.");
  EXPECT_FALSE(std::filesystem::exists(nfs.folder + "/" + NfsFolderName(decimal)));
}

}  // namespace

namespace {

// A job another run holds: the a command and --factor say so and give the cofactor up; the
// record run waits for it, asking its poll all the while, so a stop (Esc) still ends it at once.
TEST(NfsJob, AHeldJobIsGivenUpOrWaitedForAsTheRunSays) {
  const std::string decimal = Product("681092640371450121373005886183", "835669974621838295113641580439");
  const BigNumber n = Number(decimal);
  TempFolder base;
  NfsWorkFolder held;
  std::string reason;
  ASSERT_EQ(held.Open(base.path().string(), decimal, reason), NfsWorkFolder::Opened::Ready) << reason;
  NfsSettings nfs;
  nfs.program = (base.path() / "never-run").string();
  nfs.digits = 60;
  nfs.folder = base.path().string();
  FactorControl control;
  control.nfs = &nfs;
  std::vector<std::string> notices;
  control.notice = [&notices](const std::string& line) { notices.push_back(line); };
  std::vector<BigNumber> factors;

  EXPECT_EQ(NfsFactor(n, control, factors), FactorFailed);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "CADO-NFS: work folder " + held.path() + " is in use by another run.");

  notices.clear();
  nfs.waitForHeldJob = true;
  const auto start = std::chrono::steady_clock::now();
  int polls = 0;
  control.poll = [&] {
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1200) && ++polls;
  };
  EXPECT_EQ(NfsFactor(n, control, factors), FactorInterrupted);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200)) << "it waited";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1800)) << "the stop ends it";
  EXPECT_EQ(polls, 1);
  EXPECT_TRUE(notices.empty()) << notices[0];
  EXPECT_TRUE(std::filesystem::exists(held.path() + "/aliquest.job")) << "the holder's job untouched";
}

}  // namespace

namespace {

// Past the largest cofactor CADO-NFS has parameters for, no job is started: no work folder, the
// program never run, the cofactor given up with the reason. At the largest it still runs.
class NfsJobPastItsParameters : public ::testing::Test {
 protected:
  void SetUp() override { SetBigNumberBits(1024); }
  void TearDown() override { SetBigNumberBits(512); }
};

TEST_F(NfsJobPastItsParameters, NoJobIsStarted) {
  TempFolder base;
  // The program marks each run and fails at once, as a job it could not take would.
  base.Write("cado-nfs.py", "#!/bin/sh\necho ran >> \"" + (base.path() / "runs").string() + "\"\nexit 1\n");
  ASSERT_EQ(chmod((base.path() / "cado-nfs.py").c_str(), 0755), 0);
  NfsSettings nfs;
  nfs.program = (base.path() / "cado-nfs.py").string();
  nfs.digits = 60;
  nfs.folder = (base.path() / "jobs").string();
  FactorControl control;
  control.nfs = &nfs;
  std::vector<std::string> notices;
  control.notice = [&notices](const std::string& line) { notices.push_back(line); };
  std::vector<BigNumber> factors;
  // Read by the product's own parser: the literal cells stop at 2^512.
  auto wide = [](const std::string& text) {
    BigNumber n{};
    EXPECT_TRUE(DecimalToBig(text, n)) << text;
    return n;
  };
  const std::string over = "7" + std::string(CadoNfsHighestDigits, '1');  // one digit too many
  EXPECT_EQ(NfsFactor(wide(over), control, factors), FactorFailed);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "CADO-NFS: no parameters for a cofactor of " +
                            std::to_string(CadoNfsHighestDigits + 1) + " digits (it takes at most " +
                            std::to_string(CadoNfsHighestDigits) + ").");
  EXPECT_FALSE(std::filesystem::exists(base.path() / "runs")) << "never run";
  EXPECT_FALSE(std::filesystem::exists(nfs.folder)) << "no work folder";

  notices.clear();
  const std::string largest = over.substr(1);
  EXPECT_EQ(NfsFactor(wide(largest), control, factors), FactorFailed);
  EXPECT_EQ(base.Read("runs"), "ran\nran\n") << "a job of two runs";
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].find("CADO-NFS: no parameters"), std::string::npos) << notices[0];
}

}  // namespace
