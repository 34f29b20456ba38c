#pragma once
// The command-line roads of shards: one range of start numbers per machine, then one merge.
#include <string>
#include <vector>

// aliquest --shard FILE LO HI (the words after --shard): makes or resumes the shard FILE and
// runs its start numbers with no menu. The exit code: 0, 64 for bad words (with `usage`),
// 65 when FILE is a shard of another range or settings; file failures throw.
int ShardRoad(const std::vector<std::string>& words, const std::string& version, const char* usage);
// aliquest --merge OUT SHARD... (the words after --merge): 0 when OUT is written, 64 for too
// few words, 65 with the reason when the shards are refused.
int MergeRoad(const std::vector<std::string>& words, const char* usage);
