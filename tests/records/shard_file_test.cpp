// The shard description: what is written is read back, damaged descriptions are refused with a
// reason, and every setting a target depends on takes part in the comparison.
#include "records/shard_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "tests/records/record_fixture.h"

namespace {

class ShardDescriptionFile : public RecordFixture {
 protected:
  // high is the largest signed 32-bit value, and shiftBound is the largest one accepted, as 65536
  // is refused further down. resolveBelow and bits keep their defaults, so the written sample has
  // no bits line. The blank inside the version shows that its value runs to the end of the line.
  static ShardDescription Sample() {
    ShardDescription shard;
    shard.low = 1001;
    shard.high = 2147483647;
    shard.parameters.seedCount = 7;
    shard.parameters.startCounting = -40;
    shard.parameters.shiftBound = 65535;
    shard.effort = 30;
    shard.version = "1.2.3 test";
    return shard;
  }
};

TEST_F(ShardDescriptionFile, WhatIsWrittenIsReadBack) {
  WriteShardDescription("s.shard", Sample());
  ShardDescription read;
  std::string reason;
  ASSERT_TRUE(ReadShardDescription("s.shard", read, reason)) << reason;
  // The range is checked field by field because ShardDifference passes over low and high: two
  // descriptions that differ there alone compare as equal.
  EXPECT_EQ(read.low, 1001);
  EXPECT_EQ(read.high, 2147483647);
  EXPECT_EQ(ShardDifference(read, Sample()), "");
  EXPECT_EQ(read.parameters.startCounting, -40);
  EXPECT_EQ(read.version, "1.2.3 test");
}

// A complete description with the keys in the order the reader expects. It has neither of the
// optional lines, resolveBelow and bits, so reading it must give their defaults, 0 and 512.
const char* const goodText =
    "aliquest shard\nlow 2\nhigh 100\nseedCount 20\ninitialShift 1\ninitialValue 3\ngcdPeriod 5\n"
    "chainfileSaved 100\nsaveInterval 10\nstartCounting 1\nshiftBound 5\neffort 0\nversion 0.1.0\n";

// Replaces the first place where `from` stands. Each edit must quote text that occurs in goodText;
// otherwise find gives npos and replace throws std::out_of_range.
std::string Edited(const std::string& from, const std::string& to) {
  std::string text = goodText;
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST_F(ShardDescriptionFile, DamagedDescriptionsAreRefusedWithAReason) {
  // Each reason names the first thing wrong with its text. 2147483648 is one above the largest
  // signed 32-bit value. A low of 50 and a high of 49 are each valid alone, so that pair reaches
  // the check of one against the other, while a high of 1 is already refused as a value. A key
  // without a value counts as a wrong line, here the seventh.
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"", "it does not begin \"aliquest shard\""},
      {Edited("aliquest shard", "aliquest"), "it does not begin \"aliquest shard\""},
      {Edited("version 0.1.0\n", ""), "no version line"},
      {Edited("low 2\nhigh 100", "high 100\nlow 2"), "line 2 is not the low line"},
      {Edited("low 2", "low 1"), "the low value \"1\" is not valid"},
      {Edited("high 100", "high 2147483648"), "the high value \"2147483648\" is not valid"},
      {Edited("shiftBound 5", "shiftBound 65536"), "the shiftBound value \"65536\" is not valid"},
      {Edited("effort 0", "effort -1"), "the effort value \"-1\" is not valid"},
      {Edited("gcdPeriod 5", "gcdPeriod 5x"), "the gcdPeriod value \"5x\" is not valid"},
      {Edited("gcdPeriod 5", "gcdPeriod"), "line 7 is not the gcdPeriod line"},
      {Edited("high 100", "high 1"), "the high value \"1\" is not valid"},
      {Edited("low 2\nhigh 100", "low 50\nhigh 49"), "high is below low"},
      {std::string(goodText) + "extra 1\n", "it goes on after the version line"},
  };
  for (const auto& c : cases) {
    {
      // The block ends the stream's life, which writes its buffer out before the reader opens the
      // file. Truncating drops the text of the case before.
      std::ofstream out("d.shard", std::ios::binary | std::ios::trunc);
      out << c.text;
    }
    ShardDescription read;
    std::string reason;
    EXPECT_FALSE(ReadShardDescription("d.shard", read, reason)) << c.reason;
    EXPECT_EQ(reason, "d.shard is not a shard description: " + c.reason);
  }
  std::string reason;
  ShardDescription read;
  EXPECT_FALSE(ReadShardDescription("missing.shard", read, reason));
  EXPECT_EQ(reason, "missing.shard is missing");
}

TEST_F(ShardDescriptionFile, TheSecondLookIsWrittenWhenOnAndReadAsOffWhenMissing) {
  ShardDescription on = Sample();
  on.resolveBelow = 40;
  WriteShardDescription("on.shard", on);
  ShardDescription read;
  std::string reason;
  ASSERT_TRUE(ReadShardDescription("on.shard", read, reason)) << reason;
  EXPECT_EQ(read.resolveBelow, 40);
  EXPECT_EQ(ShardDifference(read, on), "");
  // The line feed at the front of the searched text shows that resolveBelow starts a line of its
  // own.
  EXPECT_NE(ShardSettingsText(on).find("\nresolveBelow 40\n"), std::string::npos);
  // A description without the line (made before it existed, or with the second look off).
  {
    std::ofstream out("off.shard", std::ios::binary | std::ios::trunc);
    out << goodText;
  }
  // The leftover 7 must give way to 0: a missing line sets the field instead of leaving it alone.
  read.resolveBelow = 7;
  ASSERT_TRUE(ReadShardDescription("off.shard", read, reason)) << reason;
  EXPECT_EQ(read.resolveBelow, 0);
  ShardDescription looking = read;
  looking.resolveBelow = 40;
  EXPECT_EQ(ShardDifference(read, looking), "resolveBelow");
  {
    std::ofstream out("bad.shard", std::ios::binary | std::ios::trunc);
    // The optional line belongs between effort and version, so here its value is at fault and not
    // its place.
    out << Edited("effort 0\n", "effort 0\nresolveBelow x\n");
  }
  EXPECT_FALSE(ReadShardDescription("bad.shard", read, reason));
  EXPECT_EQ(reason, "bad.shard is not a shard description: the resolveBelow value \"x\" is not valid");
}

// --bits is written only when raised, after resolveBelow, with or without that line.
TEST_F(ShardDescriptionFile, TheBitsAreWrittenWhenRaisedAndReadAs512WhenMissing) {
  for (const int resolveBelow : {0, 40}) {
    ShardDescription raised = Sample();
    raised.resolveBelow = resolveBelow;
    raised.bits = 1024;
    WriteShardDescription("raised.shard", raised);
    ShardDescription read;
    std::string reason;
    ASSERT_TRUE(ReadShardDescription("raised.shard", read, reason)) << reason;
    EXPECT_EQ(read.bits, 1024);
    EXPECT_EQ(read.resolveBelow, resolveBelow);
    EXPECT_EQ(ShardDifference(read, raised), "");
    // The searched text spans two lines to pin the order: bits comes directly before version.
    EXPECT_NE(ShardSettingsText(raised).find("\nbits 1024\nversion "), std::string::npos);
  }
  EXPECT_EQ(ShardSettingsText(Sample()).find("bits"), std::string::npos);
  {
    std::ofstream out("plain.shard", std::ios::binary | std::ios::trunc);
    out << goodText;
  }
  ShardDescription read;
  // A size left from before the read must be set back to 512 when the line is missing.
  read.bits = 2048;
  std::string reason;
  ASSERT_TRUE(ReadShardDescription("plain.shard", read, reason)) << reason;
  EXPECT_EQ(read.bits, 512);
  // 448 is below 512 and 600 lies between the accepted 512 and 1024. 8192 is a power of two and
  // still refused, so being one is not enough.
  for (const char* bad : {"600", "448", "8192", "x"}) {
    {
      std::ofstream out("bad.shard", std::ios::binary | std::ios::trunc);
      out << Edited("effort 0\n", std::string("effort 0\nbits ") + bad + "\n");
    }
    EXPECT_FALSE(ReadShardDescription("bad.shard", read, reason)) << bad;
    EXPECT_EQ(reason, std::string("bad.shard is not a shard description: the bits value \"") + bad +
                          "\" is not valid");
  }
}

TEST_F(ShardDescriptionFile, LineEndsOfEitherKindAreRead) {
  std::string crlf;
  for (const char c : std::string(goodText)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& text : {std::string(goodText), crlf}) {
    {
      std::ofstream out("d.shard", std::ios::binary | std::ios::trunc);
      out << text;
    }
    ShardDescription read;
    std::string reason;
    ASSERT_TRUE(ReadShardDescription("d.shard", read, reason)) << reason;
    EXPECT_EQ(read.high, 100);
    // A carriage return left on the line would show up here, since version takes the rest of its
    // line.
    EXPECT_EQ(read.version, "0.1.0");
  }
}

TEST_F(ShardDescriptionFile, EverySettingButTheRangeIsCompared) {
  // Each change but the last alters one setting, and ShardDifference must answer with that
  // setting's key. shiftBound steps down because the sample already holds its largest value. The
  // last change moves both ends of the range and expects an empty answer.
  const struct {
    const char* key;
    std::function<void(ShardDescription&)> change;
  } cases[] = {
      {"seedCount", [](ShardDescription& s) { ++s.parameters.seedCount; }},
      {"initialShift", [](ShardDescription& s) { ++s.parameters.initialShift; }},
      {"initialValue", [](ShardDescription& s) { ++s.parameters.initialValue; }},
      {"gcdPeriod", [](ShardDescription& s) { ++s.parameters.gcdPeriod; }},
      {"chainfileSaved", [](ShardDescription& s) { ++s.parameters.chainfileSaved; }},
      {"saveInterval", [](ShardDescription& s) { ++s.parameters.saveInterval; }},
      {"startCounting", [](ShardDescription& s) { ++s.parameters.startCounting; }},
      {"shiftBound", [](ShardDescription& s) { --s.parameters.shiftBound; }},
      {"effort", [](ShardDescription& s) { ++s.effort; }},
      {"resolveBelow", [](ShardDescription& s) { s.resolveBelow = 35; }},
      {"bits", [](ShardDescription& s) { s.bits = 1024; }},
      {"version", [](ShardDescription& s) { s.version += "+"; }},
      {"", [](ShardDescription& s) { s.low = 2, s.high = 5; }},
  };
  for (const auto& c : cases) {
    // A fresh sample for each case keeps the changes from adding up, which would let an earlier
    // key be named.
    ShardDescription other = Sample();
    c.change(other);
    EXPECT_EQ(ShardDifference(Sample(), other), c.key);
  }
}

}  // namespace
