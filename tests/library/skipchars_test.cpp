// skipchars: the characters of a regular file that can be counted from its
// size, consumed unread, with getrun handing out the rest; nothing passed over
// on a pipe. Skipped plus handed out is always the count of getc's loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "library/streams.h"

namespace {

struct Outcome {
  std::int64_t skipped = 0;
  std::string rest;  // what getrun handed out after the skip
};

// Reads `before` characters with getc, then skips and reads the rest, from
// input as a regular file (standard input redirected from it) or a pipe.
Outcome skipthenrun(const std::string& input, bool regular, std::size_t before,
                    std::size_t readsize = SIZE_MAX,
                    std::optional<std::size_t> claimed = std::nullopt) {
  testsupport::FakeHost h;
  h.claimedsize = claimed;
  h.feed(input, regular);
  h.readsize = readsize;
  toollib::usehost(h);
  toollib::initio();
  toollib::Char c = 0;
  for (std::size_t k = 0; k < before; ++k) toollib::getc(c);
  Outcome o;
  o.skipped = toollib::skipchars(toollib::FD_STDIN);
  for (auto run = toollib::getrun(toollib::FD_STDIN); !run.empty();
       run = toollib::getrun(toollib::FD_STDIN))
    o.rest.append(run.begin(), run.end());
  return o;
}

// The characters getc delivers after the first `before`, EOF_MARK not counted.
std::int64_t characters(const std::string& input, std::size_t before) {
  testsupport::FakeHost h;
  h.input = input;
  toollib::usehost(h);
  toollib::initio();
  auto all = libtest::drain(toollib::FD_STDIN);
  return static_cast<std::int64_t>(all.size() - 1) -
         static_cast<std::int64_t>(std::min(before, all.size() - 1));
}

struct Case {
  std::string_view name;
  std::string input;
  std::size_t before;  // characters read with getc first
};

std::vector<Case> cases() {
  return {
      {"empty", "", 0},
      {"one byte", "x", 0},
      {"one line end", "\n", 0},
      {"unterminated last line", "ab\ncd", 0},
      {"CR LF lines", "a\r\nb\r\n", 0},
      {"a byte 26 and a carriage return last", "a\x1a\r", 0},
      {"NUL and byte 255", std::string("\0\xff\n\0", 4), 0},
      {"after getc took a character", "abc\ndef", 1},
      {"after getc took all but one", "abc\ndef", 6},
      {"after getc took everything", "abc\ndef", 7},
      {"after getc reached the supplied line end", "abc\ndef", 8},
      {"long text", std::string(300000, 'r') + "s", 5},
  };
}

TEST(Skipchars, WithGetrunCountsWhatGetcWouldDeliver) {
  for (std::size_t readsize : {std::size_t{3}, SIZE_MAX}) {
    for (const Case& c : cases()) {
      for (bool regular : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.name << (regular ? ", regular" : ", pipe")
                                        << ", readsize " << readsize);
        Outcome o = skipthenrun(c.input, regular, c.before, readsize);
        EXPECT_EQ(o.skipped + static_cast<std::int64_t>(o.rest.size()),
                  characters(c.input, c.before));
        if (!regular) {
          EXPECT_EQ(o.skipped, 0);
        }
      }
    }
  }
}

// On a regular file only the last byte is read after the skip, so the rest
// shows whether a line end was supplied; the bytes already in the block are
// handed out as they are.
TEST(Skipchars, LeavesTheLastByteAndTheBlockToGetrun) {
  EXPECT_EQ(skipthenrun("one\ntwo\n", true, 0).rest, "\n");
  EXPECT_EQ(skipthenrun("one\ntwo", true, 0).rest, "o\n");
  Outcome o = skipthenrun("one\ntwo", true, 1, 4);  // the block holds "ne\n" still
  EXPECT_EQ(o.skipped, 2);
  EXPECT_EQ(o.rest, "ne\no\n");
}

// A size is a hint: a file that claims none (a pseudo file), fewer bytes
// than it holds (one that grew), or more (an attribute of 4096 that holds a
// few) is counted to its real end all the same.
TEST(Skipchars, ASizeThatLiesCostsNoCharacter) {
  const std::string input = std::string(10000, 'a') + "\nbc";
  for (std::size_t claimed : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5000},
                              input.size() - 1, input.size() + 1, std::size_t{1} << 20}) {
    for (std::size_t before : {std::size_t{0}, std::size_t{3}}) {
      SCOPED_TRACE(testing::Message() << "claims " << claimed << ", after " << before);
      Outcome o = skipthenrun(input, true, before, 4096, claimed);
      EXPECT_EQ(o.skipped + static_cast<std::int64_t>(o.rest.size()), characters(input, before));
      if (claimed > input.size()) {
        EXPECT_EQ(o.skipped, 0) << "a size past the end is not believed";
      }
    }
  }
}

TEST(Skipchars, PassesNothingOverOnAPipe) {
  Outcome o = skipthenrun("one\ntwo", false, 0);
  EXPECT_EQ(o.skipped, 0);
  EXPECT_EQ(o.rest, "one\ntwo\n");
}

}  // namespace
