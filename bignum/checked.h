#pragma once
// The checks of the checked build (the option ALIQUEST_CHECKED, on in the sanitize preset):
// bounds and counts the code keeps by construction - a kernel's operands and results, a limb
// count, a counter that must fit its byte - stated where they are relied on. In the other
// builds they compile to nothing, whatever NDEBUG says.
#if defined(ALIQUEST_CHECKED)
#include <cstdio>
#include <cstdlib>

namespace checked {
[[noreturn]] inline void Fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}
}  // namespace checked

#define ALIQUEST_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::checked::Fail(#condition, __FILE__, __LINE__))
#else
#define ALIQUEST_CHECK(condition) static_cast<void>(sizeof(!(condition)))
#endif
