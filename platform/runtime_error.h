#pragma once
// The run-time error report: a failure anywhere ends the program with a DOS-style error
// number. Fail() throws; main() catches, gives the screen back, prints the report, exits.
#include <string>

#include "platform/call_site.h"

// Error numbers met by the program.
constexpr int ErrorFileNotFound = 2;
constexpr int ErrorPathNotFound = 3;
constexpr int ErrorTooManyOpenFiles = 4;
constexpr int ErrorAccessDenied = 5;
constexpr int ErrorReadPastEnd = 100;
constexpr int ErrorWriteFailed = 101;
constexpr int ErrorNotANumber = 106;
constexpr int ErrorOutOfMemory = 203;

struct RuntimeError {
  int number;
  CallSite where;
};

// Throws RuntimeError{number, where}; `where` names the failing call site.
[[noreturn]] void Fail(int number, CallSite where = CallSite::current());

// The DOS error number for an errno of open/create/read/write: 2 or 3 for a missing file or
// folder of `path`, 4 for too many open files, 101 for a full disk or file-size limit, else 5.
int DosErrorFromErrno(int errnoValue, const std::string& path);

// "Runtime error NNN at SSSS:OOOO." (no line end): SSSS a number of the source file, OOOO the line.
std::string RuntimeErrorReport(const RuntimeError& error);
