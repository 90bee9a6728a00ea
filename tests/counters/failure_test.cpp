// Write failures and SIGPIPE. A write that fails (here on /dev/full, through
// standard output or a "}" redirection) gives one line on stderr naming the
// output and the reason, and status 1. A write to a pipe nobody reads kills
// the program by SIGPIPE, its default action.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/blackbox.h"
#include "tests/support/run.h"

namespace counterstest {
namespace {

using testsupport::expect_one_line_naming;
using testsupport::program;
using testsupport::Result;
using testsupport::run;
using testsupport::RunOptions;
using testsupport::TempDir;

struct Row {
  const char* program;
  std::vector<std::string> args;
  std::string input;
};

// Each of the four programs with something to write.
const std::vector<Row> writers = {
    {"termtally", {}, "a b c\n"},
    {"rowtally", {}, "a\nb\n"},
    {"glyphtally", {}, "abc"},
    {"parrox", {"a", "b"}, ""},
};

const std::string no_space = std::strerror(ENOSPC);
const std::string bad_descriptor = "standard output: " + std::string(std::strerror(EBADF)) + "\n";

TEST(WriteFailure, StdoutOnDevFullGivesOneLineAndStatus1) {
  for (const Row& row : writers) {
    SCOPED_TRACE(row.program);
    RunOptions options;
    options.input = row.input;
    options.stdout_file = "/dev/full";
    Result r = run(program(row.program), row.args, options);
    EXPECT_EQ(r.status, 1);
    expect_one_line_naming(r.err, no_space);
  }
}

TEST(WriteFailure, RedirectionToDevFullGivesOneLineNamingItAndStatus1) {
  TempDir dir;
  for (const Row& row : writers) {
    SCOPED_TRACE(row.program);
    std::vector<std::string> args = row.args;
    args.push_back("}/dev/full");
    Result r = run(program(row.program), args, row.input, dir.path());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(row.program) + ": /dev/full: " + no_space + "\n");
  }
}

// Some file systems report only at close that the data could not be kept;
// a preloaded shim makes close fail on one file as they do.
TEST(WriteFailure, AFailedCloseGivesOneLineNamingTheOutputAndStatus1) {
  const std::string io_error = std::strerror(EIO);
  for (const Row& row : writers) {
    SCOPED_TRACE(row.program);
    TempDir dir;
    const std::filesystem::path file = std::filesystem::canonical(dir.path()) / "out";
    RunOptions options;
    options.input = row.input;
    options.cwd = dir.path();
    options.env = testsupport::closefails(file);

    options.stdout_file = file;
    Result r = run(program(row.program), row.args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(row.program) + ": standard output: " + io_error + "\n");

    options.stdout_file.clear();
    std::vector<std::string> args = row.args;
    args.push_back("}out");
    r = run(program(row.program), args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(row.program) + ": out: " + io_error + "\n");
    EXPECT_NE(dir.read("out"), "") << "the data were written before the close";
  }
}

TEST(WriteFailure, ParroxWithoutArgumentsWritesNothingSoCannotFail) {
  RunOptions options;
  options.stdout_file = "/dev/full";
  Result r = run(program("parrox"), {}, options);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(WriteFailure, AMessageIsStillShownWhenStdoutIsFull) {
  RunOptions options;
  options.stdout_file = "/dev/full";
  Result r = run(program("parrox"), {"\"abc"}, options);
  EXPECT_EQ(r.err, "Command line syntax error\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Sigpipe, KeepsItsDefaultAction) {
  for (const Row& row : writers) {
    SCOPED_TRACE(row.program);
    RunOptions options;
    options.input = row.input;
    options.stdout_broken_pipe = true;
    Result r = run(program(row.program), row.args, options);
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    EXPECT_EQ(r.err, "");
  }
}

// A standard stream the program was started without is not taken over by a
// file opened later: the message meant for the console stays out of a
// redirected output, and the count is not written to the input file.
TEST(ClosedStreams, NoFileTakesTheirPlace) {
  TempDir dir;
  dir.write("in", "a\nb\n");
  RunOptions noerr;
  noerr.cwd = dir.path();
  noerr.close_stderr = true;
  Result failed = run(program("rowtally"), {"}out", "\"unclosed"}, noerr);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(dir.read("out"), "");

  RunOptions noout;
  noout.cwd = dir.path();
  noout.close_stdout = true;
  Result counted = run(program("rowtally"), {"{in"}, noout);
  EXPECT_EQ(counted.status, 1);
  EXPECT_EQ(counted.err, "rowtally: " + bad_descriptor);
  EXPECT_EQ(dir.read("in"), "a\nb\n");
}

// A result written to a standard output the program was started without
// would be lost: the first write fails like any other, also when there is no
// error stream to say so. A "}" redirection gives the output a place again.
TEST(ClosedStreams, WritingToAClosedStandardOutputFails) {
  for (const Row& row : writers) {
    SCOPED_TRACE(row.program);
    RunOptions options;
    options.input = row.input;
    options.close_stdout = true;
    Result r = run(program(row.program), row.args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(row.program) + ": " + bad_descriptor);

    options.close_stderr = true;
    EXPECT_EQ(run(program(row.program), row.args, options).status, 1);

    TempDir dir;
    options.cwd = dir.path();
    std::vector<std::string> args = row.args;
    args.push_back("}out");
    EXPECT_EQ(run(program(row.program), args, options).status, 0);
    EXPECT_NE(dir.read("out"), "");
  }
}

TEST(ClosedStreams, AClosedStandardInputIsEmpty) {
  RunOptions options;
  options.close_stdin = true;
  Result r = run(program("rowtally"), {}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0\n");
}

}  // namespace
}  // namespace counterstest
