#pragma once
// The place of a call, as a run-time error report names it. A function that takes
// `CallSite where = CallSite::current()` as a defaulted argument learns its caller's file and
// line: the builtins in current()'s own defaulted arguments are evaluated at the outermost
// call, with g++ and clang alike. The accessors are those of std::source_location.
struct CallSite {
  static constexpr CallSite current(const char* fileName = __builtin_FILE(),
                                    unsigned lineNumber = __builtin_LINE()) {
    return CallSite{fileName, lineNumber};
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

  const char* file_ = "";
  unsigned line_ = 0;
};
