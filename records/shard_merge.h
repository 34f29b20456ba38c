#pragma once
// Merging shards made on several machines into the one record file a single run would make.
#include <string>
#include <vector>

// Writes the new record file `out` from the shards named `shards` (record files with their
// NAME.shard descriptions): the records of each number from the shard whose range holds it,
// record 0 as 2 and record 1 as the largest bound, as a finished run from a new file leaves
// them. Refuses, writing nothing, when `out` exists or is a shard, the descriptions differ in
// anything but the range, the ranges overlap or leave a gap in 2..bound, a number of a range
// is not processed, or a shard holds a record of another shard's number that disagrees.
// Empty on success, otherwise the reason as one line. Cost: each shard read about
// (its position among the shards) times, in blocks.
std::string MergeShards(const std::string& out, const std::vector<std::string>& shards);
