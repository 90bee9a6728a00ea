// find under limits on its address space: its threads never make a run
// fail where a smaller limit let it work, on two processors or on all.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <optional>
#include <string>

#include "tests/support/run.h"

namespace {

// The numbers 1 to n, one a line, as seq writes them, and the lines of them
// that "1?34" matches, as find writes them.
struct Numbers {
  std::string text, matches;
  explicit Numbers(int n) {
    char line[32];
    for (int k = 1; k <= n; ++k) {
      std::string s = std::to_string(k);
      text += s + '\n';
      for (std::size_t i = 0; i + 4 <= s.size(); ++i)
        if (s[i] == '1' && s[i + 2] == '3' && s[i + 3] == '4') {
          std::snprintf(line, sizeof line, "%3d:%s\n", k, s.c_str());
          matches += line;
          break;
        }
    }
  }
};

// Sweeps the limit from 6 to 40 MiB, two runs at each, with find started on
// the first cpus processors this test may use (all of them when 0). Each
// run either prints every match or gives the one line of memory run out,
// and once a run worked, every run at a larger limit does.
void sweep(const Numbers& numbers, const testsupport::TempDir& dir, int cpus) {
  cpu_set_t saved, chosen;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  chosen = saved;
  if (cpus > 0) {
    CPU_ZERO(&chosen);
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < cpus; ++cpu)
      if (CPU_ISSET(cpu, &saved)) {
        CPU_SET(cpu, &chosen);
        ++n;
      }
  }
  std::optional<unsigned long> worked;
  for (unsigned long mib = 6; mib <= 40; ++mib)
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(testing::Message() << mib << " MiB of address space, run " << run);
      testsupport::RunOptions o;
      o.cwd = dir.path();
      o.address_space_limit = mib << 20;
      // The program takes the affinity it is started with.
      ASSERT_EQ(sched_setaffinity(0, sizeof chosen, &chosen), 0);
      testsupport::Result r = testsupport::run(testsupport::program("find"), {"\"1?34\"", "f"}, o);
      ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
      if (r.status == 127 && r.err.find("error while loading shared libraries") != std::string::npos) {
        // Below what the program needs to be loaded at all (as on a 32-bit
        // system at the lowest limits): no run of find, so only before any
        // limit worked.
        EXPECT_FALSE(worked.has_value()) << "worked at " << *worked << " MiB";
      } else if (r.status == 0) {
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out == numbers.matches) << r.out.size() << " bytes of output";
        worked = mib;
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "find: Cannot allocate memory\n");
        EXPECT_FALSE(worked.has_value()) << "worked at " << *worked << " MiB";
      }
    }
  EXPECT_TRUE(worked.has_value()) << "no limit worked";
}

TEST(FindLimits, MoreAddressSpaceNeverFailsWhereLessWorked) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' runtime needs more address space than the limits";
#endif
  const Numbers numbers(1000000);  // 6.9 MB: dozens of pieces for the threads
  testsupport::TempDir dir;
  dir.write("f", numbers.text);
  for (int cpus : {2, 0}) {
    SCOPED_TRACE(testing::Message() << "on " << (cpus ? std::to_string(cpus) : "all")
                                    << " processors");
    sweep(numbers, dir, cpus);
  }
}

}  // namespace
