// getlinebytes, getlinesbytes and putrun: whole lines as bytes, appended to
// what the buffer holds, however the host cuts its blocks, one at a time or
// as many as the caller takes; runs of bytes written exactly, in blocks, or
// line by line to a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "linecases.h"
#include "library/streams.h"

namespace {

// A view, not a copy: the string must outlive its use. A literal passed here becomes a temporary
// that lasts until the end of the full expression, which is long enough for the putrun calls
// below.
std::span<const unsigned char> bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// want lists the lines without the end, which shows as a false return and not as an entry.
struct Case {
  std::string_view name;
  std::string input;
  std::vector<std::string> want;
};

TEST(Getlinebytes, DeliversWholeLinesWithTheirLineEnd) {
  // LF is left out so that the other 255 bytes form one line.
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
  // The 5000-character line is longer than even the largest of these reads, so it must be put
  // together from several.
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
      // The size check lets at most one line too many into got, enough to fail the comparison
      // without looping forever.
      while (toollib::getlinebytes(line, toollib::FD_STDIN) && got.size() <= c.want.size()) {
        got.push_back(line);
        // Needed because getlinebytes appends; without it each entry would also hold all the lines
        // before it.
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

// Calls of getlinesbytes that each take up to per lines, on input read in
// pieces of readsize bytes: the lines as the lengths told cut the buffer,
// checked against the lines each call appended.
std::vector<std::string> linesbytes(const std::string& input, std::size_t readsize, std::size_t per,
                                    std::size_t limit) {
  // Each call below gets a new buffer but goes on from the same standard input, so the pieces
  // joined in got must be the whole text in order.
  testsupport::FakeHost h;
  h.input = input;
  h.readsize = readsize;
  toollib::usehost(h);
  toollib::initio();
  std::vector<std::string> got;
  // A false return means the end was reached. The limit is the number of lines expected, so a run
  // that never ends stops after going past it.
  for (bool more = true; more && got.size() <= limit;) {
    std::string buf = "kept:";
    std::vector<std::size_t> lengths;
    // The callback is told the length of each line as it is appended and answers whether to go on.
    // With per 2 it says yes after the first line (1 < 2) and no after the second.
    more = toollib::getlinesbytes(buf, toollib::FD_STDIN, [&](std::size_t length) {
      lengths.push_back(length);
      return lengths.size() < per;
    });
    EXPECT_EQ(buf.substr(0, 5), "kept:") << "appended to what the buffer held";
    // Skips the 5 bytes of "kept:"; from there each length told marks off one line, its line end
    // included.
    std::size_t at = 5;
    for (std::size_t length : lengths) {
      got.push_back(buf.substr(at, length));
      at += length;
    }
    EXPECT_EQ(at, buf.size()) << "the lengths told are the bytes appended";
    if (more) {
      // Only a call that met the end may deliver fewer lines than it was allowed.
      EXPECT_EQ(lengths.size(), per) << "a call stops only where it was told to";
    }
  }
  std::string rest;
  EXPECT_FALSE(toollib::getlinebytes(rest, toollib::FD_STDIN)) << "it stays at the end";
  return got;
}

TEST(Getlinesbytes, DeliversTheLinesGetlinebytesWouldHowEverManyATime) {
  for (std::size_t readsize : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, SIZE_MAX}) {
    // SIZE_MAX lines a call means that the callback never says stop, so a single call runs to the
    // end of the input.
    for (std::size_t per : {std::size_t{1}, std::size_t{2}, SIZE_MAX}) {
      for (const libtest::LineCase& c : libtest::linecases(toollib::detail::READ_BLOCK)) {
        SCOPED_TRACE(testing::Message() << c.name << ", reads of " << readsize << ", " << per << " a call");
        EXPECT_EQ(linesbytes(c.input, readsize, per, c.want.size()), c.want);
      }
    }
  }
}

TEST(Getlinesbytes, LeavesTheLinesAfterAStopToTheNextRead) {
  testsupport::FakeHost h;
  h.input = "one\ntwo\nthree";
  toollib::usehost(h);
  toollib::initio();
  std::string buf;
  EXPECT_TRUE(toollib::getlinesbytes(buf, toollib::FD_STDIN, [](std::size_t) { return false; }));
  EXPECT_EQ(buf, "one\n");
  toollib::Char c = 0;
  // The stop after "one\n" must not lose what the host had already handed over: getc finds the
  // next line's first character, and getlinebytes then gives the rest of it.
  EXPECT_EQ(toollib::getc(c), 't');
  std::string line;
  ASSERT_TRUE(toollib::getlinebytes(line, toollib::FD_STDIN));
  EXPECT_EQ(line, "wo\n");
  EXPECT_TRUE(toollib::getlinesbytes(buf, toollib::FD_STDIN, [](std::size_t) { return false; }))
      << "the last line, given its line end, stopped at: the end is not yet seen";
  // buf was not cleared after the first call, so "three\n" follows "one\n". The line read between
  // the two calls went into another string.
  EXPECT_EQ(buf, "one\nthree\n");
  // The callback would accept more, but there are no more lines, so the result is false and buf is
  // unchanged.
  EXPECT_FALSE(toollib::getlinesbytes(buf, toollib::FD_STDIN, [](std::size_t) { return true; }));
  EXPECT_EQ(buf, "one\nthree\n");
}

TEST(Getlinesbytes, OnADescriptorNotOpenForReadingTakesNothing) {
  testsupport::FakeHost h;
  h.input = "abc\n";
  toollib::usehost(h);
  toollib::initio();
  // The input has a line waiting, so an empty buffer shows that standard input was not read in
  // place of the descriptor asked for.
  for (int fd : {-1, 0, toollib::FD_STDOUT, toollib::FD_STDERR, 4, 11}) {
    std::string buf;
    EXPECT_FALSE(toollib::getlinesbytes(buf, fd, [](std::size_t) { return true; })) << fd;
    EXPECT_EQ(buf, "") << fd;
  }
}

TEST(Putrun, WritesTheBytesExactlyInBlocks) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  std::string big;
  // Holds all byte values, line ends among them, none of which may cause an early write when the
  // output is not a terminal.
  for (int k = 0; k < 300000; ++k) big.push_back(static_cast<char>(k % 256));
  // Goes through putc first, so the run must keep its place behind a character that is still
  // pending.
  toollib::putc('a');
  toollib::putrun(bytes(big), toollib::FD_STDOUT);
  toollib::putrun(bytes(""), toollib::FD_STDOUT);
  toollib::flush(0);
  EXPECT_EQ(h.out, "a" + big);
  // 300000 / 65536 is 4 in whole blocks, so at most 6 writes are allowed, the flush included.
  EXPECT_LE(h.writes, big.size() / (1 << 16) + 2) << "in blocks, not per byte";
}

TEST(Putrun, ATerminalGetsEachLineAtItsEnd) {
  libtest::LoggingHost h;
  h.terminal = true;
  toollib::usehost(h);
  toollib::initio();
  toollib::putrun(bytes("ab\ncd\nef"), toollib::FD_STDOUT);
  // Checked before the flush: the two finished lines have gone out one by one, while "ef" has no
  // line end and is still waiting.
  EXPECT_EQ(h.log, (std::vector<std::string>{"out:ab\n", "out:cd\n"}));
  // Sends the unfinished "ef", with no line end added to it.
  toollib::flush(0);
  EXPECT_EQ(h.out, "ab\ncd\nef");
}

TEST(Putrun, ADescriptorNotOpenForWritingTakesNothing) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  // Standard input is in the list because it is open for reading only. 4 has not been opened, and
  // the others lie outside the descriptor range.
  for (int fd : {-1, 0, toollib::FD_STDIN, 4, 11}) toollib::putrun(bytes("x\n"), fd);
  toollib::flush(0);
  // Both outputs are checked after a flush, so text sent to the wrong stream could not stay hidden
  // as pending.
  EXPECT_EQ(h.out, "");
  EXPECT_EQ(h.err, "");
}

}  // namespace
