// putstr: writes the text of a String, up to its first STRING_END.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "library/streams.h"

namespace {

// Runs putstr on a fresh host and compares the bytes that arrive. written flushes before it looks,
// since text without a line end may still be pending, and picks the error stream for FD_STDERR.
std::string written(const toollib::String& s, int fd = toollib::FD_STDOUT) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  toollib::putstr(s, fd);
  toollib::flush(0);
  return fd == toollib::FD_STDERR ? h.err : h.out;
}

TEST(Putstr, WritesTheTextUpToTheFirstStringEnd) {
  EXPECT_EQ(written(toollib::String()), "");
  EXPECT_EQ(written(toollib::String("hello\n")), "hello\n");
  toollib::String s("abcdef");
  // Subscripts start at 1, so this replaces c and leaves "ab".
  s[3] = toollib::STRING_END;
  EXPECT_EQ(written(s), "ab");
}

TEST(Putstr, WritesAFullStringOf99Characters) {
  std::string text(98, 'f');
  text += '\n';
  EXPECT_EQ(written(toollib::String(text)), text);
}

TEST(Putstr, WritesNulMarkAsByteZeroAndKeepsByte255) {
  // The length 5 keeps the text from ending at its embedded NUL.
  std::string text("a\0b\xff\n", 5);
  EXPECT_EQ(written(toollib::String(text)), text);
}

TEST(Putstr, WritesToTheGivenDescriptor) {
  EXPECT_EQ(written(toollib::String("on the console\n"), toollib::FD_STDERR), "on the console\n");
}

}  // namespace
