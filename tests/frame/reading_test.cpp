// How every reading filter reads a file: to its real end, whatever size the
// file claims (a pseudo file claims none, or more than it holds), and, when
// the file is cut short while it is read, up to the cut, with status 0, no
// signal and nothing left behind. Under an address-space limit, rowtally
// either counts or says it ran out of memory, and more memory never fails
// where less worked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run.h"

namespace {

using testsupport::program;
using testsupport::Result;
using testsupport::RunOptions;
using testsupport::TempDir;

struct Filter {
  const char* program;
  std::vector<std::string> args;  // before the input's name, if any
};

const Filter filters[] = {
    {"sort", {}},      {"find", {"[a-z]"}},  {"rotix", {}},      {"ixlay", {}},
    {"termtally", {}}, {"rowtally", {}},     {"glyphtally", {}},
};

std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

Result through(const Filter& f, const std::vector<std::string>& extra, const RunOptions& options) {
  std::vector<std::string> args = f.args;
  args.insert(args.end(), extra.begin(), extra.end());
  return run(program(f.program), args, options);
}

// Each way of reading the pseudo file gives what the same bytes give through
// a pipe, and not what an empty input gives. /proc/self/status is each
// reader's own (its name, its memory, its threads), so for it only the
// latter holds.
TEST(Reading, APseudoFileIsReadToItsRealEnd) {
  for (const char* name : {"/proc/version", "/proc/filesystems", "/proc/self/status"}) {
    const bool exact = std::string_view(name) != "/proc/self/status";
    for (const Filter& f : filters) {
      SCOPED_TRACE(std::string(f.program) + " on " + name);
      RunOptions piped;
      piped.input = slurp(name);
      ASSERT_FALSE(piped.input.empty());
      Result want = through(f, {}, piped);
      ASSERT_EQ(want.status, 0) << want.err;
      Result empty = through(f, {}, RunOptions{});

      RunOptions redirected;
      redirected.stdin_file = name;
      std::vector<Result> got = {through(f, {}, redirected),
                                 through(f, {std::string("{") + name}, RunOptions{})};
      if (std::string_view(f.program) == "find") got.push_back(through(f, {name}, RunOptions{}));
      for (std::size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE(k == 0 ? "by <" : k == 1 ? "by {name" : "named");
        EXPECT_EQ(got[k].status, 0);
        EXPECT_EQ(got[k].err, "");
        EXPECT_NE(got[k].out, empty.out);
        if (exact) {
          EXPECT_EQ(got[k].out, want.out);
        }
      }
    }
  }
}

// How far the program has gone in the file at path, by what /proc says it
// has read and where its descriptor of the file stands (a mapping reader
// moves that without reading); -1 once it has ended.
long long progress(int pid, const std::filesystem::path& path) {
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  std::ifstream stat(proc / "stat");
  std::string field;
  for (int k = 0; k < 3 && stat >> field;) ++k;
  if (field == "Z" || field == "X" || field.empty()) return -1;
  long long most = 0;
  std::ifstream io(proc / "io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") most = value;
  std::error_code failed;
  for (const auto& fd : std::filesystem::directory_iterator(proc / "fd", failed)) {
    if (std::filesystem::read_symlink(fd.path(), failed) != path) continue;
    std::ifstream info(proc / "fdinfo" / fd.path().filename());
    while (info >> key >> value)
      if (key == "pos:") most = std::max(most, value);
  }
  return most;
}

// The file is stopped mid-read: once the filter has read 2 MiB of it, it is
// stopped, the file cut to 1 MiB, and it goes on.
// It ends with status 0 (or one line naming what failed and status 1),
// never by a signal, and leaves nothing in TMPDIR.
TEST(Reading, AFileCutShortWhileReadEndsTheInputAtTheCut) {
  std::string text;
  for (unsigned long k = 0; text.size() < (24u << 20); ++k)
    text += "line " + std::to_string(k * 7919 % 100003) + " of the log\n";
  for (const Filter& f : filters) {
    for (bool braced : {false, true}) {
      SCOPED_TRACE(std::string(f.program) + (braced ? " {log" : " <log"));
      TempDir dir, tmp;
      dir.write("log", text);
      RunOptions options;
      options.cwd = dir.path();
      options.env = {"TMPDIR=" + tmp.path().string()};
#ifdef __SANITIZE_ADDRESS__
      // The leak checker stops the program's threads at exit by tracing them;
      // a SIGSTOP that comes then is held by the tracer and given back after
      // our SIGCONT, which leaves the program stopped for good.
      const char* asan = std::getenv("ASAN_OPTIONS");
      options.env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                            ":detect_leaks=0");
#endif
      options.stdout_file = "/dev/null";  // so that no output held back stalls the reading
      options.watchdog_seconds = 120;
      std::vector<std::string> args = f.args;
      if (braced)
        args.push_back("{log");
      else
        options.stdin_file = dir / "log";
      testsupport::Started started = testsupport::spawn(program(f.program), args, options);
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      long long got = 0;
      while ((got = progress(started.pid, dir / "log")) >= 0 && got < (2ll << 20) &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      ::kill(started.pid, SIGSTOP);
      std::filesystem::resize_file(dir / "log", 1 << 20);
      ::kill(started.pid, SIGCONT);
      Result r = testsupport::finish(started);
      EXPECT_LT(r.status, 128) << "ended by a signal";
      if (r.status == 0) {
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(lines(r.err), 1u) << r.err;
      }
      EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{});
    }
  }
}

// rowtally on a regular file large enough for all its counting threads,
// under every address-space limit from 8 to 70 MiB: the count, or the one
// line of memory run out; never an abort, and never a failure at a limit
// above one that worked.
TEST(Reading, RowtallyUnderAnyAddressSpaceLimitCountsOrSaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' runtime needs more address space than the limits";
#endif
  TempDir dir;
  std::string text;
  for (int k = 0; text.size() < (12u << 20); ++k) text += std::to_string(k) + " counted\n";
  dir.write("in", text);
  const std::string count = std::to_string(lines(text)) + "\n";
  int worked = 0;  // the lowest limit, in MiB, that worked
  for (int mib = 8; mib <= 70; ++mib) {
    SCOPED_TRACE(testing::Message() << mib << " MiB");
    RunOptions options;
    options.cwd = dir.path();
    options.stdin_file = dir / "in";
    options.address_space_limit = static_cast<unsigned long>(mib) << 20;
    options.watchdog_seconds = 30;
    Result r = run(program("rowtally"), {}, options);
    if (r.status == 0) {
      EXPECT_EQ(r.out, count);
      if (worked == 0) worked = mib;
    } else {
      EXPECT_EQ(r.status, 1) << "not an abort";
      EXPECT_EQ(r.err, "rowtally: Cannot allocate memory\n");
      EXPECT_EQ(worked, 0) << "failed above " << worked << " MiB, which worked";
    }
  }
  EXPECT_NE(worked, 0) << "it never worked";
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"in"}) << "no core file";
}

}  // namespace
