// getrun: the characters getcf would deliver next, as the bytes they came
// from, a block at a time; "\n" stands for LINE_END (also the one supplied
// after a last line without it); empty at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "linecases.h"
#include "library/streams.h"

namespace {

// Everything getrun hands out for input, and the number of runs; reads are
// at most readsize bytes.
std::string runs(const std::string& input, std::size_t readsize, std::size_t* count = nullptr,
                 bool regular = false) {
  // The host gets its input and read size before usehost and initio run. The library's state is
  // process-wide, so each call starts it afresh and nothing held from an earlier input can leak
  // into this one.
  testsupport::FakeHost h;
  h.feed(input, regular);
  h.readsize = readsize;
  toollib::usehost(h);
  toollib::initio();
  std::string out;
  std::size_t n = 0;
  for (auto run = toollib::getrun(toollib::FD_STDIN); !run.empty();
       run = toollib::getrun(toollib::FD_STDIN)) {
    out.append(run.begin(), run.end());
    // A run that isn't empty holds at least one byte, and at most input.size() + 1 bytes are due,
    // counting a supplied line end. A getrun that works therefore never gets here; one that never
    // reports the end is stopped instead of hanging the test.
    if (++n > input.size() + 2) break;
  }
  EXPECT_TRUE(toollib::getrun(toollib::FD_STDIN).empty()) << "stays empty";
  if (count != nullptr) *count = n;
  return out;
}

struct Case {
  std::string_view name;
  std::string input;
  // The input, plus one "\n" when it is not empty and its last byte is not already a line end.
  std::string want;
};

std::vector<Case> cases() {
  std::string all;
  // The last byte is 255, so a line end is supplied after it, while the LF at index 10 passes
  // through as data.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  return {
      {"empty input", "", ""},
      {"one line", "ab\n", "ab\n"},
      {"last line without terminator gets one", "ab\ncd", "ab\ncd\n"},
      {"a lone unterminated character", "x", "x\n"},
      {"every byte value", all, all + "\n"},
      {"long text", std::string(200000, 'r') + "\n", std::string(200000, 'r') + "\n"},
  };
}

TEST(Getrun, DeliversTheBytesOfTheInputWithTheSuppliedLineEnd) {
  for (bool regular : {false, true})
    for (std::size_t readsize : {1, 2, 7, 4096, 1 << 16}) {
      for (const Case& c : cases()) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ", readsize " << readsize << (regular ? ", file" : ", pipe"));
        EXPECT_EQ(runs(c.input, readsize, nullptr, regular), c.want);
      }
    }
}

// The end-of-input cases every line reader shares: the runs, put together,
// are the lines.
TEST(Getrun, DeliversTheSharedLineCases) {
  for (bool regular : {false, true})
    for (std::size_t readsize : {std::size_t{7}, std::size_t{4096}, SIZE_MAX}) {
      // The cases are sized to READ_BLOCK, so with unlimited reads their lines end just at or just
      // past a block's edge; reads of 7 cut them elsewhere.
      for (const libtest::LineCase& c : libtest::linecases(toollib::detail::READ_BLOCK)) {
        SCOPED_TRACE(testing::Message() << c.name << ", reads of " << readsize);
        std::string want;
        for (const std::string& line : c.want) want += line;
        EXPECT_EQ(runs(c.input, readsize, nullptr, regular), want);
      }
    }
}

TEST(Getrun, HandsOutABlockAtATime) {
  std::string input(1 << 20, 'q');
  std::size_t count = 0;
  EXPECT_EQ(runs(input, SIZE_MAX, &count), input + "\n");
  // The quotient counts the full blocks; the 2 allows for a partly filled block and for a run
  // holding only the supplied "\n".
  EXPECT_LE(count, input.size() / toollib::detail::READ_BLOCK + 2);
}

TEST(Getrun, GoesOnWhereGetcLeftOffAndGetcAfterIt) {
  for (bool regular : {false, true}) {
    SCOPED_TRACE(regular ? "file" : "pipe");
    testsupport::FakeHost h;
    h.feed("abc\ndef", regular);
    // The first read brings "abc\nd". getc takes 'a', so the run is the remaining "bc\nd"; the
    // second read brings "ef", which getc uses up, leaving just the supplied line end for the last
    // run.
    h.readsize = 5;
    toollib::usehost(h);
    toollib::initio();
    toollib::Char c = 0;
    EXPECT_EQ(toollib::getc(c), 'a');
    auto run = toollib::getrun(toollib::FD_STDIN);
    EXPECT_EQ(std::string(run.begin(), run.end()), "bc\nd");
    EXPECT_EQ(toollib::getc(c), 'e');
    EXPECT_EQ(toollib::getc(c), 'f');
    run = toollib::getrun(toollib::FD_STDIN);
    EXPECT_EQ(std::string(run.begin(), run.end()), "\n");
    EXPECT_TRUE(toollib::getrun(toollib::FD_STDIN).empty());
    EXPECT_EQ(toollib::getc(c), toollib::EOF_MARK);
  }
}

TEST(Getrun, OnADescriptorNotOpenForReadingIsEmpty) {
  testsupport::FakeHost h;
  h.input = "abc\n";
  toollib::usehost(h);
  toollib::initio();
  for (int fd : {-1, 0, toollib::FD_STDOUT, toollib::FD_STDERR, 4, 11})
    EXPECT_TRUE(toollib::getrun(fd).empty()) << fd;
  toollib::Char c = 0;
  // The refused calls must not have consumed any of standard input: its first character is still
  // there.
  EXPECT_EQ(toollib::getc(c), 'a');
}

}  // namespace
