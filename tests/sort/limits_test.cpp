// sort at the limits of its host: a file-size limit met in the run phase or
// at any level of merges ends it with one line naming a run file, never
// with a hang; long lines cost memory only while they are in hand; and it
// works on the threads it can have, as many as its processors allow and
// none at all.
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/sort/place.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

using sorttest::bykey;
using sorttest::entries;
using sorttest::Place;

// n lines of 31 random lowercase letters, seeded.
std::string letters(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string s;
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < 31; ++j) s += static_cast<char>(letter(gen));
    s += '\n';
  }
  return s;
}

// 150,000 lines of 32 bytes (4.8 MB) make runs of 300 lines (9.6 KB), groups
// of five merged into 48 KB run files; the merges above them are carried
// in memory two levels at a time, or stream into the last merge, which
// writes standard output: no file is larger than a group's. With SIGXFSZ
// ignored, a file-size limit below the groups' files is a failed write: one
// line naming a run file and the reason, status 1, no run file left, and
// the same run file every time, as the first merge of the sequential order
// to meet the limit is always done. A limit above the groups' files, below
// the 240 KB and 1.2 MB that the merges above would take as files, is no
// failure.
TEST(SortLimits, AFileSizeLimitIsOneLineNamingARunFile) {
  const std::string input = letters(150000, 1);
  const std::regex oneline(".*/bracetools-[A-Za-z0-9]{6}/stemp[0-9]+: File too large\n");
  std::string first;
  for (int k = 0; k < 3; ++k) {
    Place p;
    testsupport::RunOptions o = p.options(input);
    o.filesize_limit = 20000;
    o.ignored_signals = {SIGXFSZ};
    testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
    ASSERT_NE(r.status, 128 + SIGKILL) << "hung";
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(std::regex_match(r.err, oneline)) << r.err;
    EXPECT_EQ(r.err.find("merge"), std::string::npos) << r.err;
    std::string named = r.err.substr(r.err.rfind('/') + 1);
    if (k == 0) first = named;
    EXPECT_EQ(named, first) << "the same run file each time";
    EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
  }
  for (unsigned long limit : {100000ul, 1300000ul}) {
    SCOPED_TRACE(testing::Message() << "limit " << limit);
    Place p;
    testsupport::RunOptions o = p.options(input);
    o.filesize_limit = limit;
    o.ignored_signals = {SIGXFSZ};
    testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == bykey(input));
    EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The peak measured is the larger of the program's own and the test
// process's resident size when it started the program (a forked process
// starts with its parent's pages): so the inputs are written to a file a
// line at a time, never held whole, what sort must give is worked out after
// it ran, and a test process already larger than the bound (after other
// tests in the same process; ctest runs each test alone) cannot tell and
// skips.
long residentkb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void writeinput(const fs::path& file, bool scattered) {
  std::ofstream f(file, std::ios::binary);
  if (!scattered) {
    std::mt19937 gen(2);
    std::uniform_int_distribution<int> letter('a', 'z');
    for (int k = 0; k < 200000; ++k) {
      std::string line;
      for (int j = 0; j < 31; ++j) line += static_cast<char>(letter(gen));
      f << line << '\n';
    }
    return;
  }
  // 100,000 lines of 1 to 40 letters, and eight lines of 4 MiB in places
  // chosen at random among them.
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> letter('a', 'j');
  std::uniform_int_distribution<int> length(1, 40);
  std::uniform_int_distribution<int> place(0, 99999);
  std::vector<int> at;
  for (int k = 0; k < 8; ++k) at.push_back(place(gen));
  std::sort(at.begin(), at.end());
  std::size_t next = 0;
  for (int k = 0; k < 100000; ++k) {
    for (; next < at.size() && at[next] == k; ++next) {
      std::string piece(1 << 16, static_cast<char>('a' + next));
      for (int n = 0; n < 64; ++n) f << piece;
      f << '\n';
    }
    std::string line;
    for (int n = length(gen); n > 0; --n) line += static_cast<char>(letter(gen));
    f << line << '\n';
  }
}

// Sorts the scattered or the short-line input and checks the peak against
// bound, unless the test process is too large already to tell.
void checkpeak(bool scattered, long boundkb) {
  if (residentkb() >= boundkb)
    GTEST_SKIP() << "the test process is larger than the bound already; run the test alone";
  Place p;
  testsupport::TempDir io;
  writeinput(io / "in", scattered);
  testsupport::RunOptions o = p.options();
  o.stdin_file = io / "in";
  testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(r.peak_kib, boundkb);
  EXPECT_TRUE(r.out == bykey(io.read("in")));
}

// 100,000 short lines with eight lines of 4 MiB scattered among them: the
// buffers that grew for a long line give the memory back, so the peak stays
// under 8 MiB plus six times the longest line.
TEST(SortLimits, LongLinesCostMemoryOnlyWhileInHand) { checkpeak(true, (8 + 6 * 4) * 1024); }

// Short lines alone stay under the 28 MiB that sort.1 states: the merges'
// budget of file blocks and the runs in hand, both at once when the runs of
// a regular file are counted ahead, as these are.
TEST(SortLimits, ShortLinesStayUnder28MiB) { checkpeak(false, 28 * 1024); }

// With an address-space limit too small for any thread's stack, the main
// thread does the work alone, with the same output.
TEST(SortLimits, NoThreadToBeHadLeavesTheWorkToTheMainThread) {
  const std::string input = letters(20000, 3);
  for (unsigned long limit : {24ul << 20, 64ul << 20}) {
    SCOPED_TRACE(testing::Message() << (limit >> 20) << " MiB of address space");
    Place p;
    testsupport::RunOptions o = p.options(input);
    o.address_space_limit = limit;
    testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == bykey(input));
    EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
  }
}

// Under address-space limits from 8 to 70 MiB, a MiB apart, on 2 MB of
// input (groups, merges through files and streams, up to eight workers
// whose stacks take 8 MiB each): each run either sorts or gives the one line
// of memory run out, never by a signal, never leaving a file; and once a
// limit worked, every larger one does.
TEST(SortLimits, MoreAddressSpaceNeverFailsWhereLessWorked) {
  const std::string input = letters(62500, 5);
  const std::string want = bykey(input);
  std::optional<unsigned long> worked;
  for (unsigned long mib = 8; mib <= 70; ++mib) {
    SCOPED_TRACE(testing::Message() << mib << " MiB of address space");
    Place p;
    testsupport::RunOptions o = p.options(input);
    o.address_space_limit = mib << 20;
    testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
    ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status;
    EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
    if (r.status == 0) {
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(r.out == want);
      worked = mib;
    } else {
      EXPECT_EQ(r.err, "sort: Cannot allocate memory\n");
      EXPECT_FALSE(worked.has_value()) << "worked at " << *worked << " MiB";
    }
  }
  EXPECT_TRUE(worked.has_value()) << "no limit worked";
}
#endif

// The threads of a running process.
std::size_t threadsof(int pid) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) ++n;
  return n;
}

// Started on one processor, sort starts one worker, and the thread that
// deletes run files: three threads in all, and one more where the thread
// sanitizer's runtime runs its own.
TEST(SortLimits, TheWorkersAreAsManyAsTheProcessorsAllowed) {
  cpu_set_t saved, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &saved)) ++cpu;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  Place p;
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  testsupport::Started sort = testsupport::spawn(testsupport::program("sort"), {}, p.options());
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  std::string input = letters(3000, 4);
  ASSERT_EQ(write(sort.in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // The workers start before the first run is read; wait for a run file.
  for (int tries = 0; tries < 500 && entries(p.tmp.path()).size() < 2; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
#ifdef __SANITIZE_THREAD__
  EXPECT_EQ(threadsof(sort.pid), 4u);
#else
  EXPECT_EQ(threadsof(sort.pid), 3u);
#endif
  testsupport::Result r = testsupport::finish(sort);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == bykey(input));
}

}  // namespace
