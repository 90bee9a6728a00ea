// rebindin: a named file becomes standard input in place of the one before;
// a file that cannot be opened is reported by the host, and the file
// standard output writes to is refused.
#include <gtest/gtest.h>

#include "harness.h"
#include "library/streams.h"

namespace {

std::string readall() {
  std::string s;
  for (auto run = toollib::getrun(toollib::FD_STDIN); !run.empty();
       run = toollib::getrun(toollib::FD_STDIN))
    s.append(run.begin(), run.end());
  return s;
}

TEST(Rebindin, ReadsEachNamedFileInTurn) {
  testsupport::FakeHost h;
  h.input = "console\n";
  h.files = {{"a", "first\n"}, {"b", "second"}};
  toollib::usehost(h);
  toollib::initio();
  toollib::rebindin(toollib::String("a"));
  EXPECT_EQ(readall(), "first\n");
  toollib::rebindin(toollib::String("b"));
  EXPECT_EQ(readall(), "second\n") << "with the LINE_END its last line lacks";
}

TEST(Rebindin, LeavesAMissingFileToTheHost) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  EXPECT_THROW(toollib::rebindin(toollib::String("nofile")), toollib::HostError);
}

TEST(Rebindin, RefusesTheFileStandardOutputWritesTo) {
  testsupport::FakeHost h;
  h.command = "}out";
  h.files = {{"in", "x\n"}};
  toollib::usehost(h);
  toollib::initio();
  toollib::rebindin(toollib::String("in"));
  try {
    toollib::rebindin(toollib::String("out"));
    ADD_FAILURE() << "no refusal";
  } catch (const toollib::ExitProgram& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(h.err, "out: input and output are the same file\n");
}

}  // namespace
