// Tails passed between runs through a folder: what one run publishes another takes in, whole
// entries only, from files of the same settings only; a damaged file is passed over and a torn
// own file is kept up to its last whole entry.
#include "chain/tails_exchange.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bignum/big_number.h"
#include "chain/known_tails.h"
#include "tests/support/run_program.h"

namespace {

using Taken = std::map<std::string, std::pair<uint32_t, int32_t>>;

// A key as the known tails hold it: the term's magnitude bytes, little-endian.
std::string Key(uint32_t value) {
  std::string key;
  key += static_cast<char>(value & 0xFF);
  key += static_cast<char>((value >> 8) & 0xFF);
  if (value >= 0x10000) {
    key += static_cast<char>((value >> 16) & 0xFF);
    key += static_cast<char>((value >> 24) & 0xFF);
  }
  return key;
}

class TailsExchangeFolder : public ::testing::Test {
 protected:
  std::string Folder() const { return folder_.path().string(); }
  static Taken TakeIn(TailsExchange& exchange) {
    Taken taken;
    exchange.TakeIn([&](const std::string& key, const KnownTail& tail) {
      taken[key] = {tail.steps, tail.target};
      EXPECT_EQ(tail.end, key == Key(70001) ? TailEnd::Unresolved : TailEnd::EndPoint);
    });
    return taken;
  }
  std::string Bytes(const std::string& name) const { return folder_.Read(name); }

  TempFolder folder_;
};

TEST_F(TailsExchangeFolder, WhatOneRunPublishesAnotherTakesInOnce) {
  TailsExchange first(Folder(), "a.dat", "shiftBound 5\n", 0);
  TailsExchange second(Folder(), "b.dat", "shiftBound 5\n", 0);
  EXPECT_TRUE(TakeIn(second).empty());
  first.Publish({{Key(70001), {3, 0, TailEnd::Unresolved}}, {Key(65539), {1, 65537, TailEnd::EndPoint}}});
  first.Publish({{Key(100003), {0, 100003, TailEnd::EndPoint}}});
  EXPECT_EQ(TakeIn(second),
            (Taken{{Key(70001), {3, 0}}, {Key(65539), {1, 65537}}, {Key(100003), {0, 100003}}}));
  EXPECT_TRUE(TakeIn(second).empty()) << "entries are given once";
  EXPECT_TRUE(TakeIn(first).empty()) << "a run is not given back what it published";
  second.Publish({{Key(200003), {0, 200003, TailEnd::EndPoint}}});
  EXPECT_EQ(TakeIn(first), (Taken{{Key(200003), {0, 200003}}}));
}

TEST_F(TailsExchangeFolder, OnlyWholeEntriesOfTheSameSettingsAreTaken) {
  TailsExchange mine(Folder(), "a.dat", "shiftBound 5\n", 0);
  {
    TailsExchange other(Folder(), "other.dat", "shiftBound 6\n", 0);
    other.Publish({{Key(65539), {1, 65537, TailEnd::EndPoint}}});
  }
  TailsExchange peer(Folder(), "b.dat", "shiftBound 5\n", 0);
  peer.Publish({{Key(65539), {1, 65537, TailEnd::EndPoint}}, {Key(100003), {0, 100003, TailEnd::EndPoint}}});
  // The second entry cut in two, as a reader may find a write in progress.
  const std::string whole = Bytes("b.dat.tails");
  folder_.Write("b.dat.tails", whole.substr(0, whole.size() - 5));
  folder_.Write("noise.tails", "aliquest tails\nshiftBound 5\n\n\x07garbage-garbage");
  folder_.Write("notes.txt", "not a tails file");
  EXPECT_EQ(TakeIn(mine), (Taken{{Key(65539), {1, 65537}}}));
  folder_.Write("b.dat.tails", whole);
  EXPECT_EQ(TakeIn(mine), (Taken{{Key(100003), {0, 100003}}}));
}

TEST_F(TailsExchangeFolder, ATornOwnFileIsKeptUpToItsLastWholeEntry) {
  {
    TailsExchange killed(Folder(), "a.dat", "shiftBound 5\n", 0);
    killed.Publish(
        {{Key(65539), {1, 65537, TailEnd::EndPoint}}, {Key(100003), {0, 100003, TailEnd::EndPoint}}});
  }
  const std::string whole = Bytes("a.dat.tails");
  folder_.Write("a.dat.tails", whole.substr(0, whole.size() - 3));
  TailsExchange resumed(Folder(), "a.dat", "shiftBound 5\n", 0);
  EXPECT_EQ(TakeIn(resumed), (Taken{{Key(65539), {1, 65537}}})) << "what the killed run learnt comes back";
  resumed.Publish({{Key(200003), {0, 200003, TailEnd::EndPoint}}});
  TailsExchange reader(Folder(), "b.dat", "shiftBound 5\n", 0);
  EXPECT_EQ(TakeIn(reader), (Taken{{Key(65539), {1, 65537}}, {Key(200003), {0, 200003}}}));
}

// Damage that keeps a file readable: each damaged entry fails a check of its own and is not
// taken, nor anything after it in that file; the entries before it are. The bytes of an entry:
// key length, key, steps (4), target (4), end (1), then its check.
TEST_F(TailsExchangeFolder, ADamagedEntryIsNeverTaken) {
  const std::string heading = "aliquest tails\nshiftBound 5\n\n";
  const std::string key = Key(65539);  // 2 bytes: the entry's target begins at 1 + 2 + 4
  std::string good;
  std::string other;
  size_t first = 0;
  {
    TailsExchange writer(Folder(), "w.dat", "shiftBound 5\n", 0);
    writer.Publish({{Key(100003), {0, 100003, TailEnd::EndPoint}}});
    first = Bytes("w.dat.tails").size();
    writer.Publish({{key, {1, 65537, TailEnd::EndPoint}}, {Key(70001), {3, 0, TailEnd::Unresolved}}});
    good = Bytes("w.dat.tails");
    TailsExchange foreign(Folder(), "x.dat", "shiftBound 6\n", 0);
    foreign.Publish({{key, {1, 65537, TailEnd::EndPoint}}});
    other = Bytes("x.dat.tails").substr(heading.size());  // the entry under other settings
  }
  std::filesystem::remove(folder_.path() / "w.dat.tails");
  std::filesystem::remove(folder_.path() / "x.dat.tails");
  ASSERT_EQ(good.compare(0, heading.size(), heading), 0);
  const std::string before = good.substr(0, first);
  const std::string entry = good.substr(first, 1 + key.size() + 13);
  const std::string after = good.substr(first + entry.size());
  const size_t target = 1 + key.size() + 4;
  std::string flipped = entry;
  flipped[target + 1] = static_cast<char>(flipped[target + 1] ^ 0x04);
  std::string edited = entry;
  edited[target] = static_cast<char>(edited[target] + 2);  // 65539: a well-formed, wrong target
  const struct {
    const char* what;
    std::string damaged;
  } cases[] = {
      {"a flipped bit", flipped},
      {"an edited target", edited},
      {"a cut entry", entry.substr(0, 4) + entry.substr(6)},
      {"an entry of other settings", other},
  };
  for (const auto& c : cases) {
    folder_.Write("w.dat.tails", before + c.damaged + after);
    TailsExchange reader(Folder(), "r.dat", "shiftBound 5\n", 0);
    EXPECT_EQ(TakeIn(reader), (Taken{{Key(100003), {0, 100003}}})) << c.what;
    std::filesystem::remove(folder_.path() / "r.dat.tails");
  }
  // Undamaged, the same bytes give every entry.
  folder_.Write("w.dat.tails", before + entry + after);
  TailsExchange reader(Folder(), "r.dat", "shiftBound 5\n", 0);
  EXPECT_EQ(TakeIn(reader), (Taken{{Key(100003), {0, 100003}}, {key, {1, 65537}}, {Key(70001), {3, 0}}}));
}

TEST_F(TailsExchangeFolder, KnownTailsPublishWhatTheyLearnAndFindWhatOthersPublished) {
  TailsExchange publisher(Folder(), "a.dat", "shiftBound 5\n", 0);
  TailsExchange reader(Folder(), "b.dat", "shiftBound 5\n", 0);
  // A chain 70001 -> 65539 -> 65537 (a prime) above the bound 1000, kept by one run ...
  recordRunTailsExchange = &publisher;
  KnownTails learnt;
  learnt.Keep({SmallBig(70001), SmallBig(65539)}, {1, 65537, TailEnd::EndPoint}, 1000);
  // ... is found by another run's lookups.
  recordRunTailsExchange = &reader;
  KnownTails taken;
  recordRunTailsExchange = nullptr;
  KnownTail tail{};
  ASSERT_TRUE(taken.LookUp(SmallBig(70001), tail));
  EXPECT_EQ(tail.steps, 2u);
  EXPECT_EQ(tail.target, 65537);
  ASSERT_TRUE(taken.LookUp(SmallBig(65539), tail));
  EXPECT_EQ(tail.steps, 1u);
  EXPECT_FALSE(taken.LookUp(SmallBig(65537), tail));
}

}  // namespace
