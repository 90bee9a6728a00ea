// run_filter, the frame of every filter: initio, the body, flush (0), and the
// exit status: 0 at a normal end, 1 after error, a failed host service (a
// missing input file, a write that fails, also at the final flush) or memory
// run out, the last two with one line on the console naming the program, the
// file and the reason.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "library/cmdline.h"
#include "library/streams.h"

namespace {

bool bodyran = false;

// A host whose standard input fails on the first read.
class BrokenInputHost : public testsupport::FakeHost {
 public:
  std::unique_ptr<toollib::HostFile> stdinput() override { return std::make_unique<Broken>(); }

 private:
  struct Broken : toollib::HostFile {
    std::size_t read(unsigned char*, std::size_t) override {
      throw toollib::HostError("standard input: Input/output error");
    }
    void write(const unsigned char*, std::size_t) override {}
    void truncate() override {}
    std::optional<toollib::FileId> id() const override { return std::nullopt; }
    bool interactive() const override { return false; }
    void close() override {}
  };
};

TEST(RunFilter, ANormalEndFlushesThePendingOutputAndGivesStatus0) {
  testsupport::FakeHost h;
  int status = toollib::run_filter(h, [] {
    toollib::putc('h');
    toollib::putc('i');
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(h.out, "hi");
  EXPECT_EQ(h.err, "");
}

TEST(RunFilter, RunsInitioBeforeTheBody) {
  testsupport::FakeHost h;
  h.command = "one two }out";
  int status = toollib::run_filter(h, [] {
    toollib::String s;
    ASSERT_EQ(toollib::nargs(), 2);
    toollib::getarg(2, s, toollib::STRING_CAPACITY);
    toollib::putstr(s, toollib::FD_STDOUT);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(h.files["out"], "two");
}

TEST(RunFilter, AMissingInputFileGivesStatus1AndALineNamingIt) {
  testsupport::FakeHost h;
  h.command = "{nosuch";
  bodyran = false;
  int status = toollib::run_filter(h, [] { bodyran = true; });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(bodyran);
  EXPECT_EQ(h.err, "tool: nosuch: No such file or directory\n");
}

TEST(RunFilter, AFailedWriteAtTheFinalFlushGivesStatus1) {
  testsupport::FakeHost h;
  h.fullout = true;
  int status = toollib::run_filter(h, [] {
    toollib::putc('x');
    toollib::putc(toollib::LINE_END);
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(h.err, "tool: standard output: No space left on device\n");
}

TEST(RunFilter, AFailedWriteInTheBodyStopsItWithStatus1) {
  testsupport::FakeHost h;
  h.fullout = true;
  bodyran = false;
  int status = toollib::run_filter(h, [] {
    for (std::size_t k = 0; k < 4 * toollib::detail::WRITE_BLOCK; ++k) toollib::putc('x');
    bodyran = true;  // not reached: the first full block fails
  });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(bodyran);
  EXPECT_EQ(h.err, "tool: standard output: No space left on device\n");
  EXPECT_EQ(h.writes, 2u) << "one failed write, then the console line; not one per character";
}

TEST(RunFilter, ErrorWithAFailingOutputGivesBothLinesAndStatus1) {
  testsupport::FakeHost h;
  h.fullout = true;
  int status = toollib::run_filter(h, [] {
    toollib::putc('x');
    toollib::error("fatal");
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(h.err, "fatal\ntool: standard output: No space left on device\n");
}

TEST(RunFilter, AFailedReadGivesStatus1AndItsLineAfterThePendingOutput) {
  BrokenInputHost h;
  int status = toollib::run_filter(h, [] {
    toollib::putc('p');
    toollib::Char c = 0;
    toollib::getc(c);
    toollib::putc('q');  // not reached
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(h.err, "tool: standard input: Input/output error\n");
  EXPECT_EQ(h.out, "p");
}

// Memory run out in the body is one line naming the program, after what was
// written before it, and status 1.
TEST(RunFilter, MemoryRunOutIsOneLineAfterThePendingOutput) {
  testsupport::FakeHost h;
  h.command = "}out";
  int status = toollib::run_filter(h, [] {
    toollib::putc('p');
    throw std::bad_alloc();
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(h.err, "tool: Cannot allocate memory\n");
  EXPECT_EQ(h.files["out"], "p");
}

TEST(RunFilter, NothingWrittenMeansNoWriteRequests) {
  testsupport::FakeHost h;
  h.fullout = true;
  EXPECT_EQ(toollib::run_filter(h, [] {}), 0);
  EXPECT_EQ(h.writes, 0u);
  EXPECT_EQ(h.err, "");
}

// Characters pending on the console are written before a host failure's
// line, so the console keeps its order.
TEST(RunFilter, PendingConsoleOutputIsWrittenBeforeAHostFailureLine) {
  testsupport::FakeHost h;
  h.fullout = true;
  int status = toollib::run_filter(h, [] {
    toollib::putcf('w', toollib::FD_STDERR);
    toollib::putc('x');
  });
  EXPECT_EQ(status, 1);
  const std::string line = "tool: standard output: No space left on device\n";
  ASSERT_GE(h.err.size(), line.size() + 1);
  EXPECT_EQ(h.err.front(), 'w');
  EXPECT_EQ(h.err.substr(h.err.size() - line.size()), line);
}

// At the normal end every output is closed once all is written to it (the
// fake refuses a write after close), standard output too; not the error
// stream, which may still have to report. A close that fails is a write
// failure.
TEST(RunFilter, ANormalEndClosesEveryOutputAfterItsData) {
  struct Case {
    std::string_view name;
    std::string command;
    std::vector<std::string> closed;
  };
  const Case cases[] = {
      {"standard output", "", {"standard output"}},
      {"a redirected output", "}out", {"out"}},
      {"an output replaced by a later one", "}a }out", {"a", "out"}},
      {"an input is no output", "{in }out", {"out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeHost h;
    h.command = c.command;
    h.files["in"] = "";
    int status = toollib::run_filter(h, [] { toollib::putc('x'); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h.closed, c.closed);
    EXPECT_EQ(c.command.empty() ? h.out : h.files["out"], "x");
    EXPECT_EQ(h.err, "");
  }
}

TEST(RunFilter, AFailedCloseGivesOneLineNamingTheFileAndStatus1) {
  struct Case {
    std::string_view name;
    std::string command;
    std::string failing;
  };
  const Case cases[] = {
      {"standard output", "", "standard output"},
      {"a redirected output", "}out", "out"},
      {"an output replaced by a later one", "}a }out", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeHost h;
    h.command = c.command;
    h.badclose.insert(c.failing);
    int status = toollib::run_filter(h, [] { toollib::putc('x'); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(h.err, "tool: " + c.failing + ": Input/output error\n");
  }
}

}  // namespace
