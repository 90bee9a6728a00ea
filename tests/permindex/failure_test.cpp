// Write failures and closed pipes, as for every filter: a failed write gives
// one line naming the output and the reason and status 1; a pipe nobody reads
// ends the program by SIGPIPE.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/blackbox.h"
#include "tests/support/run.h"

namespace permindextest {
namespace {

using testsupport::expect_one_line_naming;
using testsupport::program;
using testsupport::Result;
using testsupport::run;
using testsupport::RunOptions;
using testsupport::TempDir;

struct Row {
  const char* program;
  const char* input;
};

const Row writers[] = {{"rotix", "the quick fox\n"}, {"ixlay", "fox$the quick \n"}};

TEST(PermindexWriteFailure, StdoutOnDevFullGivesOneLineAndStatus1) {
  for (const Row& row : writers) {
    SCOPED_TRACE(row.program);
    RunOptions options;
    options.input = row.input;
    options.stdout_file = "/dev/full";
    Result r = run(program(row.program), {}, options);
    EXPECT_EQ(r.status, 1);
    expect_one_line_naming(r.err, std::strerror(ENOSPC));
  }
}

TEST(PermindexWriteFailure, RedirectionToDevFullNamesIt) {
  TempDir dir;
  for (const Row& row : writers) {
    SCOPED_TRACE(row.program);
    Result r = run(program(row.program), {"}/dev/full"}, row.input, dir.path());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(row.program) + ": /dev/full: " + std::strerror(ENOSPC) + "\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(PermindexSigpipe, KeepsItsDefaultAction) {
  for (const Row& row : writers) {
    SCOPED_TRACE(row.program);
    RunOptions options;
    options.input = row.input;
    options.stdout_broken_pipe = true;
    Result r = run(program(row.program), {}, options);
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace permindextest
