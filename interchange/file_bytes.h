#pragma once
// Whole files in and out, with the run-time error report on every failure.
#include <string>
#include <string_view>

#include "platform/call_site.h"

// The bytes of the file `name` into `bytes`; false (and no bytes) when it holds more than
// `limit`. A failure to open or read it ends the program with its DOS error number (2 when it
// does not exist, 5 for a folder). Cost: one pass over at most `limit` bytes.
bool ReadFileBytes(const std::string& name, size_t limit, std::string& bytes,
                   CallSite where = CallSite::current());

// Creates or replaces the file `name` with `bytes`, written whole under a temporary name and
// renamed into place (a symbolic link `name` is replaced, not the file it points to); a
// failure ends the program (101 for a short write) and leaves `name` as it was. A `name` that
// is a pipe or a device, or a link to one, takes the bytes as a stream and stays. Cost: one
// pass and one fsync.
void WriteFileBytes(const std::string& name, std::string_view bytes, CallSite where = CallSite::current());

// `bytes` to standard output, then flushed; a failed write ends the program with 101.
void WriteStandardOutput(std::string_view bytes, CallSite where = CallSite::current());

// True when something of that name exists in the file system (a file, a folder, ...).
bool PathExists(const std::string& name);
