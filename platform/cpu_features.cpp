#include "platform/cpu_features.h"

#include <unistd.h>

namespace {

struct Features {
  bool avx2 = false;
  bool avx512 = false;
  size_t l1Data = 32768;
};

Features Ask() {
  Features f;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  f.avx2 = __builtin_cpu_supports("avx2");
  f.avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl");
#endif
#ifdef _SC_LEVEL1_DCACHE_SIZE
  const long l1 = sysconf(_SC_LEVEL1_DCACHE_SIZE);
  // A size the system cannot know comes back as 0 or -1; a silly one is not believed either.
  if (l1 >= 4096 && l1 <= (1L << 22)) f.l1Data = static_cast<size_t>(l1);
#endif
  return f;
}

const Features& Cpu() {
  static const Features features = Ask();
  return features;
}

}  // namespace

bool HasAvx2() { return Cpu().avx2; }
bool HasAvx512() { return Cpu().avx512; }
size_t L1DataCacheBytes() { return Cpu().l1Data; }
