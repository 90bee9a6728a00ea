// sort over large inputs, slow enough to carry the label "slow": a regular
// input that grows or is cut while sort reads it, and memory monotone in
// the address space it is given.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/sort/place.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

using sorttest::bykey;
using sorttest::entries;
using sorttest::Place;

// How long one run of these may take before it counts as hung: each takes
// seconds, but under a sanitizer on a machine loaded many times over it has
// taken minutes.
constexpr int LOADED_MACHINE_SECONDS = 600;

// n lines of 1 to 98 printable characters, seeded.
std::string printable(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> length(1, 98);
  std::uniform_int_distribution<int> character(' ', '~');
  std::string s;
  for (int k = 0; k < n; ++k) {
    for (int j = length(gen); j > 0; --j) s += static_cast<char>(character(gen));
    s += '\n';
  }
  return s;
}

// How far process pid has read path: the offset of the descriptor it reads
// it through, or -1 while it has none.
long long readoffset(int pid, const fs::path& path) {
  std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  for (const auto& e : fs::directory_iterator(proc + "/fd", error)) {
    std::error_code ignored;
    if (fs::read_symlink(e.path(), ignored) != path) continue;
    std::ifstream info(proc + "/fdinfo/" + e.path().filename().string());
    std::string key;
    long long pos = -1;
    while (info >> key)
      if (key == "pos:" && info >> pos) return pos;
  }
  return -1;
}

// A regular input of 40 MB, stopped by SIGSTOP once a third or two thirds of
// it are read, grown by 10 MB or cut to a sixth, then continued, as standard
// input and as {name: status 0, nothing left, and every line read sorted:
// all of the grown file (a file that grows is read to its end), and the
// bytes read before the cut, the last line's piece with a "\n". With no
// limit on open files the merges that start while this much is read are
// few; with 64 descriptors a job merges two levels, and many start.
TEST(SortChangingInput, StoppedGrownOrCutAndContinued) {
  const std::string original = printable(800000, 1);
  const std::string more = printable(200000, 2);
  for (unsigned long files : {0ul, 64ul}) {
    for (bool redirected : {false, true}) {
      for (int third : {1, 2}) {
        for (bool grow : {true, false}) {
          SCOPED_TRACE(testing::Message() << (redirected ? "{name" : "<") << ", stopped at " << third << "/3, "
                                          << (grow ? "grown" : "cut") << ", open files " << files);
          Place p;
          p.cwd.write("in", original);
          fs::path in = fs::canonical(p.cwd / "in");
          testsupport::RunOptions o = p.options();
          o.stdout_file = p.cwd / "out";
          o.open_files_limit = files;
          o.watchdog_seconds = LOADED_MACHINE_SECONDS;
          std::vector<std::string> args;
          if (redirected)
            args.push_back(std::string(1, '{').append(in.string()));
          else
            o.stdin_file = in;
          testsupport::Started sort = testsupport::spawn(testsupport::program("sort"), args, o);
          auto at = static_cast<long long>(original.size()) * third / 3;
          while (readoffset(sort.pid, in) < at && kill(sort.pid, 0) == 0) {
          }
          ASSERT_EQ(kill(sort.pid, SIGSTOP), 0) << "sort ended before it read " << at << " bytes";
          if (grow)
            std::ofstream(in, std::ios::app | std::ios::binary) << more;
          else
            fs::resize_file(in, original.size() / 6);
          ASSERT_EQ(kill(sort.pid, SIGCONT), 0);
          testsupport::Result r = testsupport::finish(sort);
          EXPECT_EQ(r.status, 0);
          EXPECT_EQ(r.err, "");
          std::string out = p.cwd.read("out");
          if (grow) {
            EXPECT_TRUE(out == bykey(original + more)) << out.size() << " bytes out";
          } else {
            ASSERT_GE(out.size(), static_cast<std::size_t>(at));
            std::string read = original.substr(0, out.size() - 1);
            read.push_back('\n');
            EXPECT_TRUE(out == bykey(read)) << out.size() << " bytes out";
          }
          EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
        }
      }
    }
  }
}

// Under address-space limits from 8 to 110 MiB, a MiB apart, on 10 MB of
// lines of up to 98 characters (counted ahead, with every thread the
// processors allow): each run either sorts or gives the one line of memory
// run out, with a prefix of the sorted output at most, and once a limit
// worked, every larger one does.
TEST(SortLimits, MoreAddressSpaceNeverFailsWhereLessWorkedUpTo110MiB) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than any limit here";
#endif
  const std::string input = printable(200000, 3);
  const std::string want = bykey(input);
  std::optional<unsigned long> worked;
  for (unsigned long mib = 8; mib <= 110; ++mib) {
    SCOPED_TRACE(testing::Message() << mib << " MiB of address space");
    Place p;
    p.cwd.write("in", input);
    testsupport::RunOptions o = p.options();
    o.stdin_file = p.cwd / "in";
    o.address_space_limit = mib << 20;
    o.watchdog_seconds = LOADED_MACHINE_SECONDS;
    testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
    ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status;
    EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
    if (r.status == 0) {
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(r.out == want);
      worked = mib;
    } else {
      EXPECT_EQ(r.err, "sort: Cannot allocate memory\n");
      EXPECT_TRUE(want.starts_with(r.out));
      EXPECT_FALSE(worked.has_value()) << "worked at " << *worked << " MiB";
    }
  }
  EXPECT_TRUE(worked.has_value()) << "no limit worked";
}

}  // namespace
