// getlinebytes and putrun: whole lines as bytes, appended to what the buffer
// holds, however the host cuts its blocks; runs of bytes written exactly, in
// blocks, or line by line to a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "library/streams.h"

namespace {

std::span<const unsigned char> bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

struct Case {
  std::string_view name;
  std::string input;
  std::vector<std::string> want;
};

TEST(Getlinebytes, DeliversWholeLinesWithTheirLineEnd) {
  std::string all;
  for (int b = 0; b < 256; ++b)
    if (b != '\n') all.push_back(static_cast<char>(b));
  const Case cases[] = {
      {"empty input", "", {}},
      {"an empty line", "\n", {"\n"}},
      {"two lines", "ab\ncd\n", {"ab\n", "cd\n"}},
      {"a last line without line end gets one", "ab\ncd", {"ab\n", "cd\n"}},
      {"every byte but LF is data", all, {all + "\n"}},
      {"a line longer than any block", std::string(5000, 'q') + "\nz\n",
       {std::string(5000, 'q') + "\n", "z\n"}},
  };
  for (std::size_t readsize : {1, 7, 4096}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(readsize));
      testsupport::FakeHost h;
      h.input = c.input;
      h.readsize = readsize;
      toollib::usehost(h);
      toollib::initio();
      std::vector<std::string> got;
      std::string line;
      while (toollib::getlinebytes(line, toollib::FD_STDIN) && got.size() <= c.want.size()) {
        got.push_back(line);
        line.clear();
      }
      EXPECT_EQ(got, c.want);
      EXPECT_EQ(line, "") << "nothing is appended at the end";
      EXPECT_FALSE(toollib::getlinebytes(line, toollib::FD_STDIN)) << "and it stays at the end";
    }
  }
}

TEST(Getlinebytes, AppendsToWhatTheBufferHolds) {
  testsupport::FakeHost h;
  h.input = "one\ntwo\n";
  toollib::usehost(h);
  toollib::initio();
  std::string buf = "kept:";
  ASSERT_TRUE(toollib::getlinebytes(buf, toollib::FD_STDIN));
  ASSERT_TRUE(toollib::getlinebytes(buf, toollib::FD_STDIN));
  EXPECT_EQ(buf, "kept:one\ntwo\n");
}

TEST(Putrun, WritesTheBytesExactlyInBlocks) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  std::string big;
  for (int k = 0; k < 300000; ++k) big.push_back(static_cast<char>(k % 256));
  toollib::putc('a');
  toollib::putrun(bytes(big), toollib::FD_STDOUT);
  toollib::putrun(bytes(""), toollib::FD_STDOUT);
  toollib::flush(0);
  EXPECT_EQ(h.out, "a" + big);
  EXPECT_LE(h.writes, big.size() / (1 << 16) + 2) << "in blocks, not per byte";
}

TEST(Putrun, ATerminalGetsEachLineAtItsEnd) {
  libtest::LoggingHost h;
  h.terminal = true;
  toollib::usehost(h);
  toollib::initio();
  toollib::putrun(bytes("ab\ncd\nef"), toollib::FD_STDOUT);
  EXPECT_EQ(h.log, (std::vector<std::string>{"out:ab\n", "out:cd\n"}));
  toollib::flush(0);
  EXPECT_EQ(h.out, "ab\ncd\nef");
}

TEST(Putrun, ADescriptorNotOpenForWritingTakesNothing) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  for (int fd : {-1, 0, toollib::FD_STDIN, 4, 11}) toollib::putrun(bytes("x\n"), fd);
  toollib::flush(0);
  EXPECT_EQ(h.out, "");
  EXPECT_EQ(h.err, "");
}

}  // namespace
