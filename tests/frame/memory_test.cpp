// Memory run out, under an address-space limit set for the program alone:
// one line naming the program and the reason, status 1, no abort and no core
// file; what was written before is kept, and sort leaves no private
// directory. /dev/zero is one line without end, which no memory holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

using testsupport::program;
using testsupport::Result;
using testsupport::RunOptions;
using testsupport::TempDir;

constexpr unsigned long LIMIT = 256ul << 20;

std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

TEST(OutOfMemory, IsOneLineNamingTheProgramAndKeepsWhatWasWritten) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' runtime needs more address space than the limit";
#endif
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string want_out;
  };
  const Case cases[] = {
      {"find", {"x", "/dev/zero"}, ""},
      {"find", {"x", "small", "/dev/zero"}, "<small>\n  1:x\n</dev/zero>\n"},
      {"find", {"x", "{/dev/zero"}, ""},
      {"rotix", {"{/dev/zero"}, ""},
      {"ixlay", {"{/dev/zero"}, ""},
      {"sort", {"{/dev/zero"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.back());
    TempDir dir, tmp;
    dir.write("small", "x\n");
    RunOptions options;
    options.cwd = dir.path();
    options.address_space_limit = LIMIT;
    options.env = {"TMPDIR=" + tmp.path().string()};
    options.watchdog_seconds = 60;
    Result r = run(program(c.program), c.args, options);
    EXPECT_EQ(r.err, std::string(c.program) + ": Cannot allocate memory\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.want_out);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"small"}) << "no core file";
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{});
  }
}

}  // namespace
