// The default thread count follows the processors the process is allowed, as a job under
// taskset or a scheduler sees them.
#include <gtest/gtest.h>
#include <sched.h>

#include "console/parameters.h"

TEST(HardwareThreads, CountsTheProcessorsThisProcessMayUse) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int first = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu)
    if (CPU_ISSET(cpu, &saved)) first = cpu;
  ASSERT_GE(first, 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned onOne = HardwareThreads();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(onOne, 1u);
  EXPECT_EQ(HardwareThreads(), static_cast<unsigned>(CPU_COUNT(&saved)));
}
