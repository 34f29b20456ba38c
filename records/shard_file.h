#pragma once
// A shard: an ordinary record file of upper bound `high` whose run takes only the start numbers
// low..high, and beside it the text file NAME.shard that says what its targets depend on, so
// that shards made on several machines can be checked against each other and merged.
#include <cstdint>
#include <string>

#include "console/parameters.h"
#include "records/record_file.h"

struct ShardDescription {
  int32_t low = 2;   // the lowest start number
  int32_t high = 2;  // the highest start number, the file's upper bound
  Parameters parameters;
  int effort = 0;        // how far past rho the run's factorisations go
  int resolveBelow = 0;  // terms below 10^resolveBelow get every method (0: none)
  int bits = 512;        // the terms' limit 2^bits (--bits)
  std::string version;   // the program's version
};

// The name of the description beside the record file `recordName`.
std::string ShardDescriptionName(const std::string& recordName);
// Writes `shard` as the text file `name` (one "key value" per line, CR LF), replacing it.
void WriteShardDescription(const std::string& name, const ShardDescription& shard);
// Reads the description `name`; false with `reason` when it is missing or not a description.
bool ReadShardDescription(const std::string& name, ShardDescription& shard, std::string& reason);
// The key of the first setting other than the range in which `a` and `b` differ; empty when
// they agree in all of them.
std::string ShardDifference(const ShardDescription& a, const ShardDescription& b);

// The settings of `shard` without its range, one "key value" line each: what runs that share
// their work must agree on.
std::string ShardSettingsText(const ShardDescription& shard);

// Makes the shard `recordName` for `wanted`, or checks that an existing one was made for the
// same range and settings, so it can be resumed; in either case under `writer`'s lock, which
// the caller holds while the shard runs ("NAME is in use by another run." when another run
// holds it). A new shard's record file is created exclusively and locked before anything is
// written, then its description is written whole, then its records; a making killed on the way
// is finished by the next command. Empty when the shard is ready to run; otherwise the reason
// it cannot be. Cost: one write per 65536 records when the file is made.
std::string PrepareShard(const std::string& recordName, const ShardDescription& wanted,
                         RecordFileWriter& writer);
