#pragma once
// The command-line jobs of shards: one range of start numbers per machine, then one merge.
#include "app/command_line.h"

// aliquest --shard FILE LO HI: makes or resumes the shard FILE and runs its start numbers with
// no menu. Returns 0, ExitUsage for bad operands, ExitDataError when FILE is a shard of another
// range or settings (or no shard); file failures throw the run-time error.
int ShardAction(const CommandLine& line);
// aliquest --merge OUT SHARD...: 0 when OUT is written, ExitUsage for too few operands,
// ExitDataError with the reason when the shards are refused.
int MergeAction(const CommandLine& line);
