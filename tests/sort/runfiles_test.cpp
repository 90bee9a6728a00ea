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
  EXPECT_EQ(r.err, missing + ": No such file or directory\n");
}

TEST(SortRunFiles, AFullStandardOutputIsAWriteFailureAndLeavesNothing) {
  Place p;
  testsupport::RunOptions o = p.options(lines(700));
  o.stdout_file = "/dev/full";
  testsupport::Result r = testsupport::run(testsupport::program("sort"), {}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "standard output: No space left on device\n");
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
    rlim_t files;  // descriptors 0..files-1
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

// A file-size limit below one run: SIGXFSZ ends sort after the cleanup, or,
// when sort was started with it ignored, the failed write is reported.
TEST(SortRunFiles, AFileSizeLimitLeavesNothing) {
  Place p;
  testsupport::RunOptions o = p.options(lines(280));
  o.filesize_limit = 2048;
  testsupport::Result killed = testsupport::run(testsupport::program("sort"), {}, o);
  EXPECT_EQ(killed.status, 128 + SIGXFSZ);
  EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});

  o.ignored_signals = {SIGXFSZ};
  testsupport::Result failed = testsupport::run(testsupport::program("sort"), {}, o);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find(": File too large\n"), std::string::npos) << failed.err;
  EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << "one line";
  EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
}

// Each cleanup signal, sent while sort waits for more input with run files
// on disk, removes them and the directory and then ends sort.
TEST(SortRunFiles, EachCleanupSignalRemovesTheRunFilesFirst) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    SCOPED_TRACE(strsignal(sig));
    Place p;
    testsupport::Started sort = testsupport::spawn(testsupport::program("sort"), {}, p.options());
    std::string text = lines(3100);
    ASSERT_EQ(write(sort.in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Wait for the private directory and two run files in it: 3100 lines
    // are eleven runs, and the first two groups of five are written.
    bool ready = false;
    for (int tries = 0; tries < 500 && !ready; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ready = entries(p.tmp.path()).size() >= 3;
    }
    EXPECT_TRUE(ready) << "run files appeared";
    kill(sort.pid, sig);
    testsupport::Result r = testsupport::finish(sort);
    EXPECT_EQ(r.status, 128 + sig);
    EXPECT_EQ(entries(p.tmp.path()), std::vector<std::string>{});
  }
}

}  // namespace
