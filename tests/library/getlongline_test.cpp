// getlongline: one whole line of any length, with its LINE_END, into a Line;
// false (and an empty Line) at the end. Lines far longer than the library's
// block and lines that cross the host's block boundaries come whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "linecases.h"
#include "library/streams.h"

namespace {

using toollib::Line;

// Splits text into its lines, each with "\n"; a last line without one gets it.
std::vector<std::string> lines(const std::string& text) {
  // Serves as the independent model the reader is compared with. For "ab\ncd" the first newline is
  // at 2, so stop is 3 and "ab\n" is stored; the next search finds none, so stop is 5 and "cd"
  // gains its "\n". Empty text yields no lines at all, not one empty line.
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t stop = nl == std::string::npos ? text.size() : nl + 1;
    out.push_back(text.substr(start, stop - start));
    if (nl == std::string::npos) out.back() += '\n';
    start = stop;
  }
  return out;
}

// The lines getlongline returns for input, in blocks of readsize bytes.
std::vector<std::string> readlines(const std::string& input, std::size_t readsize,
                                   std::size_t* reads = nullptr) {
  testsupport::FakeHost h;
  h.input = input;
  h.readsize = readsize;
  toollib::usehost(h);
  toollib::initio();
  std::vector<std::string> out;
  Line s;
  while (toollib::getlongline(s, toollib::FD_STDIN)) {
    // A Line is indexed from 1, so its last character sits at length() and the STRING_END just
    // past it, outside the counted length.
    EXPECT_EQ(s[s.length()], toollib::LINE_END);
    EXPECT_EQ(s[s.length() + 1], toollib::STRING_END);
    out.push_back(s.bytes());
    // Input of n bytes holds at most n lines, so passing n + 1 means the reader is not advancing;
    // leaving here turns an endless loop into a failed comparison.
    if (out.size() > input.size() + 1) break;
  }
  EXPECT_EQ(s.length(), 0u) << "false leaves the line empty";
  EXPECT_FALSE(toollib::getlongline(s, toollib::FD_STDIN)) << "and stays false";
  // Taken after the extra call at the end, so the count includes any reads spent on finding the
  // end of the input twice.
  if (reads != nullptr) *reads = h.reads;
  return out;
}

// Holds no expected result: the tests derive it by passing input to lines().
struct Case {
  std::string_view name;
  std::string input;
};

std::vector<Case> cases() {
  // Sizes built from the library's own block length keep the boundary cases on the boundary if
  // that length changes.
  const std::size_t block = toollib::detail::READ_BLOCK;
  std::string mixed;
  // Lengths jump about below 5000: 0 for k = 0, 997 for k = 1, 4985 for k = 5, then 982 for k = 6.
  // The first line is therefore an empty one.
  for (int k = 0; k < 40; ++k) mixed += std::string(static_cast<std::size_t>(k * 997 % 5000), 'm') + "\n";
  return {
      {"empty input", ""},
      {"one empty line", "\n"},
      {"empty lines", "\n\n\n"},
      {"short lines", "ab\ncd\n"},
      {"last line without terminator", "ab\ncd"},
      {"one line of 200000 characters", std::string(200000, 'L') + "\n"},
      {"one line of 200000 characters, unterminated", std::string(200000, 'L')},
      {"line of exactly one block", std::string(block - 1, 'b') + "\n"},
      {"line one past a block", std::string(block, 'b') + "\n"},
      {"unterminated line of exactly one block", std::string(block, 'b')},
      {"long lines among short ones",
       "a\n" + std::string(3 * block + 5, 'x') + "\n\nb\n" + std::string(block + 1, 'y')},
      {"many lines of varied length", mixed},
      {"bytes 0 and 255 inside a long line",
       std::string(70000, 'z') + std::string("\0\xff\r\x1a", 4) + std::string(70000, 'z') + "\n"},
  };
}

TEST(Getlongline, ReturnsEachWholeLineWithItsLineEnd) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readlines(c.input, 1 << 16), lines(c.input));
  }
}

TEST(Getlongline, LinesCrossingTheHostsBlockBoundariesComeWhole) {
  // 65535 and 65537 lie one byte either side of 65536, so the cuts between reads drift along the
  // long lines instead of falling at round offsets.
  for (std::size_t readsize : {1, 3, 1000, 4096, 65535, 65537}) {
    for (const Case& c : cases()) {
      if (readsize == 1 && c.input.size() > 300000) continue;  // a read per byte: slow, adds nothing
      SCOPED_TRACE(testing::Message() << c.name << ", readsize " << readsize);
      EXPECT_EQ(readlines(c.input, readsize), lines(c.input));
    }
  }
}

// The end-of-input cases every line reader shares.
TEST(Getlongline, DeliversTheSharedLineCases) {
  for (std::size_t readsize : {std::size_t{7}, std::size_t{4096}, SIZE_MAX}) {
    for (const libtest::LineCase& c : libtest::linecases(toollib::detail::READ_BLOCK)) {
      SCOPED_TRACE(testing::Message() << c.name << ", reads of " << readsize);
      // The expected lines come with each case here, so this check does not lean on lines().
      EXPECT_EQ(readlines(c.input, readsize), c.want);
    }
  }
}

TEST(Getlongline, ANulByteIsStoredAsNulMark) {
  testsupport::FakeHost h;
  // The explicit length 4 is needed: without it the string would end at the embedded zero byte.
  h.input = std::string("a\0\xff\n", 4);
  toollib::usehost(h);
  toollib::initio();
  Line s;
  ASSERT_TRUE(toollib::getlongline(s, toollib::FD_STDIN));
  ASSERT_EQ(s.length(), 4u);
  EXPECT_EQ(s[1], 'a');
  EXPECT_EQ(s[2], toollib::NUL_MARK);
  // The byte must arrive as 255; a sign-extended char would give -1 instead.
  EXPECT_EQ(s[3], 255);
  EXPECT_EQ(s[4], toollib::LINE_END);
}

TEST(Getlongline, AsksTheHostOncePerBlock) {
  std::string input = std::string(1 << 20, 'x') + "\n" + std::string(1 << 20, 'y');  // 2 MB
  std::size_t reads = 0;
  std::vector<std::string> got = readlines(input, SIZE_MAX, &reads);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].size(), (1u << 20) + 1);
  // The second line has no newline in the input, so the one extra character is the supplied line
  // end.
  EXPECT_EQ(got[1].size(), (1u << 20) + 1);
  // The division rounds down, so the 3 leaves room for a last partial block and for the two calls
  // that meet the end.
  EXPECT_LE(reads, input.size() / toollib::detail::READ_BLOCK + 3);
}

TEST(Getlongline, MixesWithGetcAndGetline) {
  testsupport::FakeHost h;
  h.input = "abc\n" + std::string(500, 'd') + "\nef\ngh";
  h.readsize = 7;
  toollib::usehost(h);
  toollib::initio();
  toollib::Char c = 0;
  EXPECT_EQ(toollib::getc(c), 'a');
  Line s;
  // Starts at 'b', since getc has already consumed 'a' from the same buffered input.
  ASSERT_TRUE(toollib::getlongline(s, toollib::FD_STDIN));
  EXPECT_EQ(s.bytes(), "bc\n");
  ASSERT_TRUE(toollib::getlongline(s, toollib::FD_STDIN));
  EXPECT_EQ(s.bytes(), std::string(500, 'd') + "\n");
  toollib::String piece;
  ASSERT_TRUE(toollib::getline(piece, toollib::FD_STDIN, toollib::STRING_CAPACITY));
  EXPECT_EQ(piece.bytes(), "ef\n");
  EXPECT_EQ(toollib::getc(c), 'g');
  ASSERT_TRUE(toollib::getlongline(s, toollib::FD_STDIN));
  // Only "h" is left and it is unterminated, so the line end is supplied here; it counts as
  // delivered, and getc then reports EOF_MARK rather than another LINE_END.
  EXPECT_EQ(s.bytes(), "h\n");
  EXPECT_FALSE(toollib::getlongline(s, toollib::FD_STDIN));
  EXPECT_EQ(toollib::getc(c), toollib::EOF_MARK);
}

// After getc has taken the supplied LINE_END of an unterminated last line,
// nothing is left.
TEST(Getlongline, AfterTheSuppliedLineEndIsFalse) {
  testsupport::FakeHost h;
  h.input = "ab";
  toollib::usehost(h);
  toollib::initio();
  toollib::Char c = 0;
  toollib::getc(c);
  toollib::getc(c);
  // The input has only two characters, so this third one is the supplied line end.
  EXPECT_EQ(toollib::getc(c), toollib::LINE_END);
  Line s;
  EXPECT_FALSE(toollib::getlongline(s, toollib::FD_STDIN));
}

TEST(Getlongline, OnADescriptorNotOpenForReadingIsFalseAndEmpty) {
  testsupport::FakeHost h;
  h.input = "abc\n";
  toollib::usehost(h);
  toollib::initio();
  for (int fd : {-1, 0, toollib::FD_STDOUT, toollib::FD_STDERR, 4, 11}) {
    Line s;
    // Filled beforehand so that a length of 0 shows the call emptied the line, not that it was
    // left untouched.
    s.append('j');
    EXPECT_FALSE(toollib::getlongline(s, fd)) << fd;
    EXPECT_EQ(s.length(), 0u) << fd;
  }
}

}  // namespace
