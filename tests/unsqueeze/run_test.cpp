// The main flow over an in-memory host: the usage screen after the screen is
// cleared, and a message for every way the output can fail to open.
#include "unsqueeze/detamp.h"

#include <gtest/gtest.h>

#include "tests/unsqueeze/memory_host.h"
#include "tests/unsqueeze/squeezer.h"
#include "unsqueeze/usage.h"

namespace detamp_test {
namespace {

using detamp::OutputStatus;

TEST(Run, ClearsTheScreenBeforeTheUsageText) {
  const std::vector<std::string> cases[] = {{}, {"?"}, {"?x", "in.sq"}};
  for (const auto& words : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    MemoryHost host;
    EXPECT_EQ(detamp::run(words, host), 1);
    EXPECT_EQ(host.clears, std::vector<std::size_t>{0});
    EXPECT_EQ(host.out, detamp::usage_text());
    EXPECT_EQ(host.err, "");
  }
}

TEST(Run, EveryOutputThatCannotBeOpenedGetsItsMessage) {
  const std::string report = "Input - in.sq , Output - NOTES.TXT \n\n";
  struct Case {
    OutputStatus status;
    std::string message;
  };
  const Case cases[] = {
      {OutputStatus::exists,
       "detamp: file NOTES.TXT already exists.  Use the /r option to replace\n"},
      {OutputStatus::cant_create, "detamp: can`t create NOTES.TXT\n"},
      {OutputStatus::same_file, "detamp: in.sq and NOTES.TXT are the same file\n"},
      {OutputStatus::write_error, "detamp: can`t create NOTES.TXT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    MemoryHost host;
    squeezer::Options o;
    o.kind = detamp::HeaderKind::plain;
    o.stored_name = "notes.txt";
    host.files["in.sq"] = squeezer::squeeze("data", o);
    host.open_status = c.status;
    EXPECT_EQ(detamp::run({"in.sq"}, host), 1);
    EXPECT_TRUE(host.err.ends_with(report + c.message)) << host.err;
    EXPECT_EQ(host.files.count("NOTES.TXT"), 0u);
    EXPECT_TRUE(host.clears.empty());
  }
  // And with the output opened, the same host restores the file.
  MemoryHost host;
  host.files["in.sq"] = squeezer::squeeze("data", squeezer::Options{});
  EXPECT_EQ(detamp::run({"in.sq", "out"}, host), 0) << host.err;
  EXPECT_EQ(host.files["out"], "data");
}

// Memory run out is one line and status 1, like any failure; the output is
// not kept.
TEST(Run, MemoryRunOutIsOneLineAndStatus1) {
  MemoryHost host;
  host.files["in.sq"] = squeezer::squeeze("data", squeezer::Options{});
  host.memory_runs_out = true;
  EXPECT_EQ(detamp::run({"in.sq", "out"}, host), 1);
  EXPECT_TRUE(host.err.ends_with("\ndetamp: out of memory\n")) << host.err;
  EXPECT_EQ(host.files.count("out"), 0u);
}

}  // namespace
}  // namespace detamp_test
