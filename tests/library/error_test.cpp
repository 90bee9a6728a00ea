// error (exit status 1): the message as one line on
// the error stream, then the pending output of every writer, then the end of
// the program with status 1 (ExitProgram, which run_filter turns into it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "library/cmdline.h"
#include "library/streams.h"

namespace {

TEST(Error, WritesTheMessageLineAndThrowsExitProgramWithStatus1) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  try {
    toollib::error("something failed");
    FAIL() << "error returned";
  } catch (const toollib::ExitProgram& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(h.err, "something failed\n");
}

TEST(Error, WritesPendingOutputAfterItsMessage) {
  libtest::LoggingHost h;
  toollib::usehost(h);
  toollib::initio();
  toollib::putc('p');
  toollib::putc('q');
  EXPECT_THROW(toollib::error("stop"), toollib::ExitProgram);
  EXPECT_EQ(h.log, (std::vector<std::string>{"err:stop\n", "out:pq"}));
  EXPECT_EQ(h.out, "pq");
}

// With standard output redirected, the message still goes to the
// console, and the pending characters to the file after it.
TEST(Error, WithRedirectedOutputTheMessageGoesToTheConsoleFirst) {
  libtest::LoggingHost h;
  h.command = "}out";
  toollib::usehost(h);
  toollib::initio();
  toollib::putc('x');
  toollib::putc(toollib::LINE_END);
  toollib::putc('y');
  EXPECT_THROW(toollib::error("bad"), toollib::ExitProgram);
  EXPECT_EQ(h.log, (std::vector<std::string>{"err:bad\n", "out:x\ny"}));
  EXPECT_EQ(h.files["out"], "x\ny");
  EXPECT_EQ(h.err, "bad\n");
  EXPECT_EQ(h.out, "");
}

// A partial line already on the error stream is written out before the
// message, which goes on the same line: the stream's characters stay in order.
TEST(Error, KeepsTheOrderOfTheErrorStream) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  toollib::putcf('>', toollib::FD_STDERR);
  EXPECT_THROW(toollib::error("msg"), toollib::ExitProgram);
  EXPECT_EQ(h.err, ">msg\n");
}

TEST(Error, ThroughRunFilterEndsWithStatus1) {
  testsupport::FakeHost h;
  int status = toollib::run_filter(h, [] {
    toollib::putc('a');
    toollib::error("fatal");
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(h.err, "fatal\n");
  EXPECT_EQ(h.out, "a");
}

TEST(Error, TakesMessagesOfAnyByte) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  EXPECT_THROW(toollib::error(std::string("a\xff" "b", 3)), toollib::ExitProgram);
  EXPECT_EQ(h.err, "a\xff" "b\n");
}

}  // namespace
