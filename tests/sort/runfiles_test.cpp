// sort's run files live in a private directory made for each execution in
// TMPDIR: a user's own stemp1 is never touched, two sorts never meet, a
// read-only working directory does not matter, and the directory is gone
// after every end: normal, a message, a write failure, and each cleanup
// signal, after which the signal takes its default effect.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/sort/place.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

// n numbered lines in descending order, ten runs' worth for n = 3000.
std::string lines(int n) {
  std::string s;
  for (int k = n; k >= 1; --k) s += "line " + std::to_string(100000 + k) + "\n";
  return s;
}

std::string ascending(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += "line " + std::to_string(100000 + k) + "\n";
  return s;
}

using sorttest::entries;
using sorttest::Place;

TEST(SortRunFiles, NoneIsLeftAfterANormalEnd) {
  Place p;
  testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, p.options(lines(3000)));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == ascending(3000));
  EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
  EXPECT_EQ(entries(p.cwd.path()), std::vector<std::string>{});
}

TEST(SortRunFiles, AUsersStemp1IsLeftAlone) {
  Place p;
  p.cwd.write("stemp1", "mine\n");
  p.cwd.write("stemp2", "also mine\n");
  testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, p.options(lines(700)));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == ascending(700));
  EXPECT_EQ(p.cwd.read("stemp1"), "mine\n");
  EXPECT_EQ(p.cwd.read("stemp2"), "also mine\n");
  EXPECT_EQ(entries(p.cwd.path()).size(), 2u);
}

TEST(SortRunFiles, AReadOnlyWorkingDirectoryDoesNotMatter) {
  Place p;
  fs::permissions(p.cwd.path(), fs::perms::owner_read | fs::perms::owner_exec);
  testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, p.options(lines(700)));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == ascending(700));
  EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
}

TEST(SortRunFiles, TwoSortsInOneDirectoryDoNotMeet) {
  Place p;
  std::string a = lines(2500);
  std::string b;
  for (int k = 2500; k >= 1; --k) b += "other " + std::to_string(100000 + k) + "\n";
  testsupport::Result ra, rb;
  testsupport::RunOptions oa = p.options(a), ob = p.options(b);
  std::thread ta([&] { ra = testsupport::run(testsupport::program("sort"), {}, oa); });
  std::thread tb([&] { rb = testsupport::run(testsupport::program("sort"), {}, ob); });
  ta.join();
  tb.join();
  EXPECT_TRUE(ra.out == ascending(2500));
  std::string wantb;
  for (int k = 1; k <= 2500; ++k) wantb += "other " + std::to_string(100000 + k) + "\n";
  EXPECT_TRUE(rb.out == wantb);
  EXPECT_EQ(ra.status + rb.status, 0);
  EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
}

TEST(SortRunFiles, AnUnusableTmpdirIsOneLineNamingIt) {
  Place p;
  testsupport::RunOptions o = p.options("b\na\n");
  std::string missing = (p.tmp.path() / "missing").string();
  o.env = {"TMPDIR=" + missing};
  testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "sort: " + missing + ": No such file or directory\n");
}

TEST(SortRunFiles, AFullStandardOutputIsAWriteFailureAndLeavesNothing) {
  Place p;
  testsupport::RunOptions o = p.options(lines(700));
  o.stdout_file = "/dev/full";
  testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sort: standard output: No space left on device\n");
  EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
}

TEST(SortRunFiles, AReaderThatIsGoneEndsSortBySigpipeAndLeavesNothing) {
  Place p;
  testsupport::RunOptions o = p.options(lines(700));
  o.stdout_broken_pipe = true;
  testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
  EXPECT_EQ(r.status, 128 + SIGPIPE);
  EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
}

// With few descriptors the run files cannot be had: the run file's name and
// the library's message, status 1, and still no run file left. 1500 lines
// make runs 1 to 5, merged from memory into run 7, and an empty run 6; the
// last merge, of runs 6 and 7, writes standard output. 7500 lines make 25
// runs merged from memory five at a time into runs 27 to 31, and an empty
// run 26; merge 6 takes runs 26 to 30 into run 32, and the last takes 31
// and 32. Descriptors 0 to 3 are the standard streams and the private
// directory.
TEST(SortRunFiles, ARunFileThatCannotBeHadIsNamedAndNothingIsLeft) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own to report with";
#endif
  struct Case {
    std::string name;
    int lines;
    unsigned long files;  // descriptors 0..files-1
    std::string want;
  };
  const Case cases[] = {
      {"no descriptor for the first run file", 1500, 4, "stemp1: cannot create file\n"},
      {"one descriptor: the second input of the last merge", 1500, 5, "stemp7: cannot open file\n"},
      {"five descriptors: the output of a merge of five", 7500, 9, "stemp32: cannot create file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place p;
    testsupport::RunOptions o = p.options(lines(c.lines));
    o.open_files_limit = c.files;
    testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.want);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
  }
}

// Under a limit of five descriptors a large regular standard input, whose
// runs are counted ahead, fails on the run file a pipe of the same lines
// fails on, run after run: the merges that would start while it is read
// have no descriptor beside the run phase's, and wait for its end.
TEST(SortRunFiles, ALowOpenFileLimitNamesOneRunFileForAFileOrAPipe) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own to report with";
#endif
  const std::string input = lines(600000);
  Place p;
  p.cwd.write("in", input);
  std::string first;
  for (int k = 0; k < 6; ++k) {
    bool file = k % 2 == 0;
    SCOPED_TRACE(testing::Message() << (file ? "a file" : "a pipe") << ", run " << k / 2 + 1);
    testsupport::RunOptions o = p.options(file ? "" : input);
    if (file) o.stdin_file = p.cwd / "in";
    o.open_files_limit = 5;
    testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    if (first.empty()) first = r.err;
    EXPECT_EQ(r.err, first);
    EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
  }
  EXPECT_TRUE(first.starts_with("stemp") && first.ends_with(": cannot open file\n")) << first;
}

// Merges run side by side only as far as the open-file limit allows: a limit
// that one merge at a time fits (the standard streams, the private
// directory, five inputs and an output) is no failure, however many wait.
TEST(SortRunFiles, AnOpenFileLimitThatOneMergeFitsIsNoFailure) {
  Place p;
  testsupport::RunOptions o = p.options(lines(20000));
  o.open_files_limit = 10;
  testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == ascending(20000));
  EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
}

// A file-size limit below one run. The thread that meets it is told by
// SIGXFSZ, which ends sort after the cleanup; a worker thread blocks it, and
// so does sort when started with it ignored: the failed write is reported
// then, in one line. Either way nothing is left behind.
TEST(SortRunFiles, AFileSizeLimitLeavesNothing) {
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ by default");
    Place p;
    testsupport::RunOptions o = p.options(lines(280));
    o.filesize_limit = 2048;
    if (ignored) o.ignored_signals = {SIGXFSZ};
    testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
    if (ignored || r.status != 128 + SIGXFSZ) {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.err.starts_with("sort: ")) << r.err;
      EXPECT_TRUE(r.err.ends_with(": File too large\n")) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    }
    EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
  }
}

// sort, waiting for more input with run files on disk, sent count signals
// one after the other, cycling through sigs; gives its status.
int interrupted(const Place& p, const std::vector<int>& sigs, std::size_t count) {
  testsupport::Started sort = testsupport::spawn(testsupport::program("sort"), {}, p.options());
  std::string text = lines(3100);
  EXPECT_EQ(write(sort.in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // Wait for the private directory and two run files in it: 3100 lines
  // are eleven runs, and the first two groups of five are written.
  bool ready = false;
  for (int tries = 0; tries < 500 && !ready; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ready = entries(p.tmp.path()).size() >= 3;
  }
  EXPECT_TRUE(ready) << "run files appeared";
  for (std::size_t k = 0; k < count; ++k) kill(sort.pid, sigs[k % sigs.size()]);
  return testsupport::finish(sort).status;
}

// Each cleanup signal, sent while sort waits for more input with run files
// on disk, removes them and the directory and then ends sort.
TEST(SortRunFiles, EachCleanupSignalRemovesTheRunFilesFirst) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGBUS}) {
    SCOPED_TRACE(strsignal(sig));
    Place p;
    EXPECT_EQ(interrupted(p, {sig}, 1), 128 + sig);
    EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
  }
}

// A burst of 20 signals, as timeout(1) gives (the child, then its group) and
// a user's repeated kill: the others, of the same kind or not, wait while
// the first one taken removes the run files and the directory, and sort ends
// by that first one (SIGHUP is the lowest, so taken first of a mixed burst).
// Many rounds, as a cleanup cut short shows only now and then.
TEST(SortRunFiles, ABurstOfSignalsDoesNotCutTheCleanupShort) {
  const std::vector<int> bursts[] = {
      {SIGTERM}, {SIGINT}, {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM}};
  for (const auto& burst : bursts) {
    SCOPED_TRACE(strsignal(burst.front()));
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(round);
      Place p;
      EXPECT_EQ(interrupted(p, burst, 20), 128 + burst.front());
      EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
    }
  }
}

// The file-size limit met again and again while many run files are written
// at once (groups of 18 KB): each time nothing is left, however the end
// came.
TEST(SortRunFiles, AFileSizeLimitMetOnManyThreadsLeavesNothing) {
  const std::string input = lines(200000);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    Place p;
    testsupport::RunOptions o = p.options(input);
    o.filesize_limit = 12 * 1024;
    testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
    EXPECT_TRUE(r.status == 1 || r.status == 128 + SIGXFSZ) << r.status;
    EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
  }
}

}  // namespace
