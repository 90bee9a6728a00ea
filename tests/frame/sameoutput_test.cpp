// Standard output as the shell opened it, when it is a regular file that is
// also the input: refused before anything is read while that input still has
// bytes to read, for every filter alike; left alone when nothing is left, as
// after the shell emptied the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

using testsupport::program;
using testsupport::Result;
using testsupport::RunOptions;
using testsupport::TempDir;

struct Filter {
  const char* program;
  std::vector<std::string> args;  // that make it read standard input
};

const Filter filters[] = {
    {"sort", {}},      {"find", {"x"}},      {"rotix", {}},      {"ixlay", {}},
    {"termtally", {}}, {"rowtally", {}},     {"glyphtally", {}}, {"parrox", {"a"}},
};

const std::string contents = "x one\nx two\n";
const std::string refused = ": input and output are the same file\n";

// The input is f, by the shell or by "{f"; standard output is f too, appended
// to (">>f") or written from its start ("1<>f"). Without the refusal a filter
// would read back what it writes without end: the watchdog stops that.
TEST(SameOutput, AnInputWithBytesLeftIsRefusedAndKept) {
  struct Case {
    const char* name;
    bool brace;   // "{f" rather than the shell's standard input
    bool append;  // ">>f" rather than "1<>f"
    std::string want_err;
  };
  const Case cases[] = {
      {"<f >>f", false, true, "standard input" + refused},
      {"<f 1<>f", false, false, "standard input" + refused},
      {"{f >>f", true, true, "f" + refused},
      {"{f 1<>f", true, false, "f" + refused},
  };
  for (const Filter& filter : filters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(filter.program) + " " + c.name);
      TempDir dir;
      dir.write("f", contents);
      RunOptions options;
      options.cwd = dir.path();
      options.stdout_file = dir / "f";
      options.stdout_append = c.append;
      options.watchdog_seconds = 5;
      std::vector<std::string> args = filter.args;
      if (c.brace)
        args.push_back("{f");
      else
        options.stdin_file = dir / "f";
      Result r = run(program(filter.program), args, options);
      EXPECT_EQ(r.err, c.want_err);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(dir.read("f"), contents);
    }
  }
}

// Nothing left to read: the file the shell emptied for the output ("{f >f"),
// or a different file, is read as usual.
TEST(SameOutput, AnEmptiedInputOrAnotherFileIsRead) {
  for (const Filter& filter : filters) {
    SCOPED_TRACE(filter.program);
    TempDir dir;
    dir.write("f", "");
    dir.write("g", contents);
    RunOptions options;
    options.cwd = dir.path();
    options.stdout_file = dir / "f";
    options.watchdog_seconds = 5;
    std::vector<std::string> args = filter.args;
    args.push_back("{f");
    Result r = run(program(filter.program), args, options);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    options.stdin_file = dir / "g";
    r = run(program(filter.program), filter.args, options);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("g"), contents);
  }
}

}  // namespace
