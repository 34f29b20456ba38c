// A shared tails folder holding a damaged or edited file, driven through the built program: a
// shard that reads it still merges to the very file one plain run of 2..3000 makes, whatever
// was done to the entries short of making their checks again. The checks are made here with
// zlib's CRC-32, apart from the program's own, and one case makes them again on purpose to show
// that the shard does read the entries (the folder is trusted as the record files are).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"

namespace {

constexpr int32_t Bound = 3000;
constexpr int32_t Split = 1500;  // the first shard 2..Split publishes, the second reads

std::string FreshFile(int32_t bound) {
  std::vector<int32_t> records{2, bound};
  records.resize(static_cast<size_t>(bound) + 1, -1);
  return RecordBytes(records);
}

// Rho alone and one worker: the families stay open, so the first shard publishes many tails,
// and what it learns does not hang on how its workers met.
ProgramRun RunShard(const TempFolder& folder, int32_t low, int32_t high) {
  return RunAliquest({"--effort", "0", "--threads", "1", "--share-tails", "shared", "--shard",
                      "s" + std::to_string(low) + ".dat", std::to_string(low), std::to_string(high)},
                     "", folder.path(), 300);
}

uint32_t Crc(uint32_t crc, const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

uint32_t Get32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + b])) << (8 * b);
  return v;
}

void Put32(std::string& bytes, size_t at, uint32_t v) {
  for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
}

// A tails file taken apart: its heading (the settings, ended by an empty line), then entries of
// key length (1 byte), key, steps (4), target (4), end (1) and a CRC-32 (4) of the heading and
// the entry's other bytes, little-endian.
struct TailsFile {
  std::string heading;
  std::vector<std::string> entries;

  static TailsFile Parse(const std::string& bytes) {
    TailsFile file;
    const size_t headingEnd = bytes.find("\n\n");
    if (headingEnd == std::string::npos) return file;
    file.heading = bytes.substr(0, headingEnd + 2);
    for (size_t at = file.heading.size(); at < bytes.size();) {
      const size_t size = 1 + static_cast<uint8_t>(bytes[at]) + 13;
      file.entries.push_back(bytes.substr(at, size));
      at += size;
    }
    return file;
  }
  std::string Bytes() const {
    std::string bytes = heading;
    for (const std::string& entry : entries) bytes += entry;
    return bytes;
  }
  // Where an entry's target and check stand.
  static size_t TargetAt(const std::string& entry) { return entry.size() - 9; }
  static size_t CheckAt(const std::string& entry) { return entry.size() - 4; }
  // The check of `entry` as a file of heading `heading` gives it.
  static void Seal(std::string& entry, const std::string& heading) {
    Put32(entry, CheckAt(entry), Crc(Crc(0, heading), entry.substr(0, CheckAt(entry))));
  }
};

// What the first shard left, made once: its record file, its description and its tails file.
class EditedTails : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TempFolder one;
    one.Write("one.dat", FreshFile(Bound));
    const ProgramRun run = RunAliquest({"--effort", "0", "--threads", "1", "one.dat"}, "", one.path(), 300);
    ASSERT_EQ(run.exitCode, 0) << run.transcript;
    oneMachine_ = new std::string(one.Read("one.dat"));
    TempFolder first;
    const ProgramRun shard = RunShard(first, 2, Split);
    ASSERT_EQ(shard.exitCode, 0) << shard.transcript;
    firstShard_ = new std::string(first.Read("s2.dat"));
    firstDescription_ = new std::string(first.Read("s2.dat.shard"));
    firstTails_ = new std::string(first.Read("shared/s2.dat.tails"));
  }
  static void TearDownTestSuite() {
    for (std::string** kept : {&oneMachine_, &firstShard_, &firstDescription_, &firstTails_}) {
      delete *kept;
      *kept = nullptr;
    }
  }

  struct Outcome {
    std::string secondShard;  // the record file of the second shard
    ProgramRun merge;
    std::string merged;  // empty when the merge refused
  };
  // The second shard run beside the first one's files with `tails` as the first one's tails
  // file, then the two merged.
  static Outcome RunWithTails(const std::string& tails) {
    const TempFolder folder;
    folder.Write("s2.dat", *firstShard_);
    folder.Write("s2.dat.shard", *firstDescription_);
    std::filesystem::create_directory(folder.path() / "shared");
    folder.Write("shared/s2.dat.tails", tails);
    const ProgramRun shard = RunShard(folder, Split + 1, Bound);
    EXPECT_EQ(shard.exitCode, 0) << shard.transcript << shard.errors;
    const std::string second = "s" + std::to_string(Split + 1) + ".dat";
    Outcome outcome{folder.Read(second),
                    RunAliquest({"--merge", "m.dat", "s2.dat", second}, "", folder.path()), ""};
    if (outcome.merge.exitCode == 0) outcome.merged = folder.Read("m.dat");
    return outcome;
  }

  static std::string* oneMachine_;
  static std::string* firstShard_;
  static std::string* firstDescription_;
  static std::string* firstTails_;
};

std::string* EditedTails::oneMachine_ = nullptr;
std::string* EditedTails::firstShard_ = nullptr;
std::string* EditedTails::firstDescription_ = nullptr;
std::string* EditedTails::firstTails_ = nullptr;

// Every target changed; with `seal`, every check made again to fit.
void EditEveryTarget(TailsFile& file, bool seal) {
  for (std::string& entry : file.entries) {
    const size_t at = TailsFile::TargetAt(entry);
    Put32(entry, at, Get32(entry, at) + 2);
    if (seal) TailsFile::Seal(entry, file.heading);
  }
}

struct Damage {
  const char* name;
  std::function<void(TailsFile&)> apply;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedTails : public EditedTails, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedTails, ChangeNoRecord) {
  TailsFile file = TailsFile::Parse(*firstTails_);
  ASSERT_GT(file.entries.size(), 20u) << "the first shard published too little to edit";
  for (const std::string& entry : file.entries) {  // the layout read here is the program's
    ASSERT_EQ(Get32(entry, TailsFile::CheckAt(entry)),
              Crc(Crc(0, file.heading), entry.substr(0, entry.size() - 4)));
  }
  GetParam().apply(file);
  const Outcome outcome = RunWithTails(file.Bytes());
  ASSERT_EQ(outcome.merge.exitCode, 0) << outcome.merge.errors;
  EXPECT_TRUE(outcome.merged == *oneMachine_) << "an edited tails file changed a record";
}

INSTANTIATE_TEST_SUITE_P(
    Edits, DamagedTails,
    ::testing::Values(Damage{"EveryTargetEdited", [](TailsFile& file) { EditEveryTarget(file, false); }},
                      // A bit flipped in every entry's target, a different bit in each.
                      Damage{"BitFlippedInEveryTarget",
                             [](TailsFile& file) {
                               for (size_t i = 0; i < file.entries.size(); ++i) {
                                 std::string& entry = file.entries[i];
                                 entry[TailsFile::TargetAt(entry) + i % 4] ^=
                                     static_cast<char>(1 << (i / 4 % 8));
                               }
                             }},
                      // Whole entries sealed for other settings (another number of seeds), as if copied in
                      // from another folder's file.
                      Damage{"EntriesOfOtherSettings",
                             [](TailsFile& file) {
                               std::string other = file.heading;
                               const size_t at = other.find("seedCount 20\n");
                               ASSERT_NE(at, std::string::npos) << other;
                               other.replace(at, 13, "seedCount 19\n");
                               for (std::string& entry : file.entries) {
                                 Put32(entry, TailsFile::TargetAt(entry),
                                       Get32(entry, TailsFile::TargetAt(entry)) + 2);
                                 TailsFile::Seal(entry, other);
                               }
                             }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// The same edit with the checks made again is taken: the second shard does read the folder,
// and whoever can write it can change the records of the shards that read it.
TEST_F(EditedTails, EntriesWhoseChecksAreMadeAgainAreTrusted) {
  TailsFile file = TailsFile::Parse(*firstTails_);
  const Outcome untouched = RunWithTails(file.Bytes());
  EXPECT_TRUE(untouched.merged == *oneMachine_) << "the untouched tails file changed a record";
  EditEveryTarget(file, true);
  const std::vector<int32_t> truth = RecordValues(*oneMachine_);
  const std::vector<int32_t> second = RecordValues(RunWithTails(file.Bytes()).secondShard);
  ASSERT_EQ(second.size(), truth.size());
  int changed = 0;
  for (int32_t n = Split + 1; n <= Bound; ++n) changed += second[n] != truth[n];
  EXPECT_GT(changed, 0) << "the second shard took nothing in from the folder";
}

}  // namespace
