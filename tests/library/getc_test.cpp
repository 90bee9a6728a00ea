// getc and getcf: each line's characters,
// then LINE_END (also after a last line without one), then EOF_MARK on every
// later call. Bytes 0 and 255, CR and byte 26 are data; the host is asked
// for a block at a time, never for a character.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "library/cmdline.h"
#include "library/streams.h"

namespace {

using libtest::codes;
using toollib::Char;
using toollib::EOF_MARK;
using toollib::LINE_END;

// Every character getc delivers for input, read in blocks of readsize bytes.
std::vector<Char> readall(const std::string& input, std::size_t readsize = 1 << 16) {
  // Builds a fresh host and stream state for each input, so that no position or end mark carries
  // over from one case to the next.
  testsupport::FakeHost h;
  h.input = input;
  h.readsize = readsize;
  toollib::usehost(h);
  toollib::initio();
  std::vector<Char> out;
  Char c = 0;
  for (;;) {
    Char r = toollib::getc(c);
    EXPECT_EQ(r, c) << "getc returns what it stores";
    out.push_back(c);
    // The longest correct result is the input plus a supplied LINE_END and the EOF_MARK: "ab"
    // gives 4 entries, 2 + 2. Going past that bound stops the loop, so a getc that never reaches
    // the end fails the comparison instead of hanging the test.
    if (c == EOF_MARK || out.size() > input.size() + 2) break;
  }
  return out;
}

// Works on its own copy of v, so a call can be written inside a table entry.
std::vector<Char> plus(std::vector<Char> v, std::initializer_list<Char> tail) {
  v.insert(v.end(), tail);
  return v;
}

TEST(Getc, EmptyInputGivesEofMarkOnEveryCall) {
  testsupport::FakeHost h;
  toollib::usehost(h);
  toollib::initio();
  // Starts as something other than EOF_MARK, so the last check proves that getc stored its result.
  Char c = 'x';
  for (int k = 0; k < 5; ++k) EXPECT_EQ(toollib::getc(c), EOF_MARK) << k;
  EXPECT_EQ(c, EOF_MARK);
}

TEST(Getc, ALastLineWithoutTerminatorStillEndsWithLineEnd) {
  testsupport::FakeHost h;
  h.input = "ab";
  toollib::usehost(h);
  toollib::initio();
  std::vector<Char> got;
  Char c = 0;
  for (int k = 0; k < 5; ++k) got.push_back(toollib::getc(c));
  // The line end is supplied once only: the fourth and fifth calls both give EOF_MARK.
  EXPECT_EQ(got, (std::vector<Char>{'a', 'b', LINE_END, EOF_MARK, EOF_MARK}));
}

// Each want list ends at the first EOF_MARK, because readall stops there.
struct Case {
  std::string_view name;
  std::string input;
  std::vector<Char> want;
};

std::vector<Case> cases() {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // The NUL strings are given with an explicit length, since a plain literal would end at the zero
  // byte. Literals such as "a\xff" "b\n" are split because the hex escape would otherwise take the
  // b as another digit.
  return {
      {"empty line", "\n", {LINE_END, EOF_MARK}},
      {"two lines", "ab\ncd\n", {'a', 'b', LINE_END, 'c', 'd', LINE_END, EOF_MARK}},
      {"two empty lines", "\n\n", {LINE_END, LINE_END, EOF_MARK}},
      {"unterminated after a line", "a\nb", {'a', LINE_END, 'b', LINE_END, EOF_MARK}},
      {"300-character line", std::string(300, 'q') + "\n",
       plus(codes(std::string(300, 'q')), {LINE_END, EOF_MARK})},
      {"300 characters unterminated", std::string(300, 'q'),
       plus(codes(std::string(300, 'q')), {LINE_END, EOF_MARK})},
      {"NUL byte reads as NUL_MARK", std::string("a\0b\n", 4),
       {'a', toollib::NUL_MARK, 'b', LINE_END, EOF_MARK}},
      {"byte 255 is data", "a\xff" "b\n", {'a', 255, 'b', LINE_END, EOF_MARK}},
      {"byte 255 alone, unterminated", "\xff", {255, LINE_END, EOF_MARK}},
      {"NUL alone, unterminated", std::string(1, '\0'), {toollib::NUL_MARK, LINE_END, EOF_MARK}},
      {"CR is data", "a\r\n", {'a', '\r', LINE_END, EOF_MARK}},
      {"byte 26 is data and does not end the text", "a\x1a" "b\n",
       {'a', 26, 'b', LINE_END, EOF_MARK}},
      {"every byte value", all + "\n", plus(codes(all), {LINE_END, EOF_MARK})},
  };
}

TEST(Getc, DeliversEachLineThenLineEndThenEofMark) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readall(c.input), c.want);
  }
}

// The same characters whatever the host's block boundaries.
TEST(Getc, BlockBoundariesDoNotShowInTheCharacters) {
  // A size of 1 makes each byte its own block, and 255 and 256 cut the 300-character lines
  // partway. 4096 exceeds every input here, so a whole text fits in one block.
  for (std::size_t readsize : {1, 2, 3, 7, 255, 256, 4096}) {
    for (const Case& c : cases()) {
      SCOPED_TRACE(testing::Message() << c.name << ", readsize " << readsize);
      EXPECT_EQ(readall(c.input, readsize), c.want);
    }
  }
}

// A line end as the last byte of one block, or the missing one of a last
// line that ends exactly at a block boundary.
TEST(Getc, LineEndsAtBlockEdges) {
  // The blocks are "abc\n" and "de": the first ends with its line, the second without one.
  EXPECT_EQ(readall("abc\nde", 4), (std::vector<Char>{'a', 'b', 'c', LINE_END, 'd', 'e',
                                                      LINE_END, EOF_MARK}));
  // The block is full, so the end shows only at the next read, when the line's characters have
  // already been taken. The LINE_END must still be supplied then. With blocks of 2 the same holds
  // after "cd".
  EXPECT_EQ(readall("abcd", 4), (std::vector<Char>{'a', 'b', 'c', 'd', LINE_END, EOF_MARK}));
  EXPECT_EQ(readall("abcd", 2), (std::vector<Char>{'a', 'b', 'c', 'd', LINE_END, EOF_MARK}));
  // The opposite case: the line end was the last byte of the block, so finding the end must not
  // add a second one.
  EXPECT_EQ(readall("abc\n", 4), (std::vector<Char>{'a', 'b', 'c', LINE_END, EOF_MARK}));
  EXPECT_EQ(readall("abc\n", 2), (std::vector<Char>{'a', 'b', 'c', LINE_END, EOF_MARK}));
}

TEST(Getc, AfterTheEndEveryCallStaysAtEofMarkWithoutAskingTheHostAgain) {
  testsupport::FakeHost h;
  h.input = "x\n";
  toollib::usehost(h);
  toollib::initio();
  libtest::drain(toollib::FD_STDIN);
  // Counted after the input is used up, so any further request to the host would raise it. The end
  // must be remembered by the library.
  std::size_t reads = h.reads;
  Char c = 0;
  for (int k = 0; k < 100; ++k) EXPECT_EQ(toollib::getc(c), EOF_MARK);
  EXPECT_EQ(h.reads, reads);
}

TEST(Getcf, OnStandardInputIsGetc) {
  testsupport::FakeHost h;
  h.input = "ab\n";
  toollib::usehost(h);
  toollib::initio();
  Char c = 0;
  // The two routines take turns on one text. Each goes on where the other stopped, so they must
  // share a single position.
  EXPECT_EQ(toollib::getcf(c, toollib::FD_STDIN), 'a');
  EXPECT_EQ(toollib::getc(c), 'b');
  EXPECT_EQ(toollib::getcf(c, toollib::FD_STDIN), LINE_END);
  EXPECT_EQ(toollib::getc(c), EOF_MARK);
}

// The library reads such a descriptor as
// exhausted, without touching standard input.
TEST(Getcf, ADescriptorNotOpenForReadingReadsAsEofMark) {
  testsupport::FakeHost h;
  h.input = "ab\n";
  toollib::usehost(h);
  toollib::initio();
  // Covers numbers outside the descriptor range, the two output descriptors and named-file
  // descriptors that were never opened.
  for (int fd : {-1, 0, toollib::FD_STDOUT, toollib::FD_STDERR, 4, toollib::FD_MAX, 11, 1000}) {
    // Reset for each descriptor, so a getcf that returned EOF_MARK without storing it would be
    // noticed.
    Char c = 'x';
    EXPECT_EQ(toollib::getcf(c, fd), EOF_MARK) << fd;
    EXPECT_EQ(c, EOF_MARK) << fd;
  }
  Char c = 0;
  // The first character is still there, so none of the calls above took anything from standard
  // input.
  EXPECT_EQ(toollib::getc(c), 'a');
}

TEST(Getc, ReadsARedirectedInputFile) {
  testsupport::FakeHost h;
  // The command is set before initio, and the two sources hold different text, so the result shows
  // which one was read.
  h.command = "{in";
  h.input = "from stdin\n";
  h.files["in"] = "f\n";
  toollib::usehost(h);
  toollib::initio();
  EXPECT_EQ(libtest::drain(toollib::FD_STDIN), (std::vector<Char>{'f', LINE_END, EOF_MARK}));
}

// The host is called per block, never per character.
TEST(Getc, AsksTheHostOncePerBlock) {
  testsupport::FakeHost h;
  std::string line(999, 'x');
  // 1000 lines of 999 characters and a line end make 1,000,000 bytes.
  for (int k = 0; k < 1000; ++k) h.input += line + "\n";  // 1 MB
  toollib::usehost(h);
  toollib::initio();
  std::vector<Char> got = libtest::drain(toollib::FD_STDIN);
  // The last line has its own line end, so only EOF_MARK is added to the count.
  EXPECT_EQ(got.size(), h.input.size() + 1);
  EXPECT_EQ(got.back(), EOF_MARK);
  // The 2 allows for a last block that is only partly filled and for the read that finds the end.
  EXPECT_LE(h.reads, h.input.size() / toollib::detail::READ_BLOCK + 2);
}

TEST(Getc, ALineFarLongerThanABlockComesWhole) {
  testsupport::FakeHost h;
  // Three full blocks and 17 bytes more with no line end anywhere, so the line has to run on
  // across each block edge.
  h.input = std::string(3 * toollib::detail::READ_BLOCK + 17, 'y');
  toollib::usehost(h);
  toollib::initio();
  std::vector<Char> got = libtest::drain(toollib::FD_STDIN);
  // Two entries more than the input: the LINE_END it lacked and the EOF_MARK.
  ASSERT_EQ(got.size(), h.input.size() + 2);
  EXPECT_EQ(got[got.size() - 2], LINE_END);
  EXPECT_EQ(got.back(), EOF_MARK);
  // Together with the size and the last two entries, this shows that everything else is a 'y',
  // with nothing lost or added where blocks meet.
  EXPECT_EQ(std::count(got.begin(), got.end(), Char{'y'}),
            static_cast<std::ptrdiff_t>(h.input.size()));
}

}  // namespace
