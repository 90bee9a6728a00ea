// skiplines: the line ends of a regular standard input counted from
// stretches read at their offsets on several threads, with getrun handing
// out the rest; nothing consumed on a pipe or on a file cut meanwhile. Counted plus what
// getrun hands out is always the count of getc's loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "library/streams.h"
#include "library/utils.h"

namespace {

struct Reading {
  bool regular = true;
  std::size_t before = 0;           // characters read with getc first
  std::size_t readsize = SIZE_MAX;  // most bytes per read
  unsigned cpus = 4;
  std::size_t readatsleft = SIZE_MAX;  // positional reads before the file seems cut
  std::optional<std::size_t> claimed = std::nullopt;  // the size the file claims, when not its own
};

struct Outcome {
  std::int64_t counted = 0;  // what skiplines returned
  std::string rest;          // what getrun handed out after it
  std::size_t readats = 0;
};

Outcome skipthenrun(const std::string& input, const Reading& s) {
  testsupport::FakeHost h;
  h.feed(input, s.regular);
  h.readsize = s.readsize;
  h.cpus = s.cpus;
  h.readatsleft = s.readatsleft;
  h.claimedsize = s.claimed;
  toollib::usehost(h);
  toollib::initio();
  toollib::Char c = 0;
  for (std::size_t k = 0; k < s.before; ++k) toollib::getc(c);
  Outcome o;
  o.counted = toollib::skiplines(toollib::FD_STDIN);
  for (auto run = toollib::getrun(toollib::FD_STDIN); !run.empty();
       run = toollib::getrun(toollib::FD_STDIN))
    o.rest.append(run.begin(), run.end());
  o.readats = h.readats;
  return o;
}

// The LINE_ENDs getc delivers after the first `before` characters.
std::int64_t lineends(const std::string& input, std::size_t before) {
  testsupport::FakeHost h;
  h.input = input;
  toollib::usehost(h);
  toollib::initio();
  auto all = libtest::drain(toollib::FD_STDIN, input.size() + 2);
  std::int64_t n = 0;
  for (std::size_t k = before; k < all.size(); ++k) n += all[k] == toollib::LINE_END;
  return n;
}

std::int64_t total(const Outcome& o) {
  return o.counted + toollib::lineends(std::span<const unsigned char>(
                         reinterpret_cast<const unsigned char*>(o.rest.data()), o.rest.size()));
}

// Text of n bytes with a line end every `every` bytes (none when 0), the
// rest letters, and with the given last byte.
std::string text(std::size_t n, std::size_t every, char last) {
  std::string s(n, 'x');
  if (every != 0)
    for (std::size_t k = every - 1; k < n; k += every) s[k] = '\n';
  if (n != 0) s[n - 1] = last;
  return s;
}

struct Case {
  std::string_view name;
  std::string input;
};

// Reads of 4096 bytes, and line ends 4096 apart or a byte off, put line ends
// exactly on and beside the boundaries of the blocks read; 3 MiB and more
// are cut into several threads' shares, whose boundaries fall inside the
// dense and the sparse texts alike.
std::vector<Case> cases() {
  constexpr std::size_t MIB = 1 << 20;
  return {
      {"empty", ""},
      {"one byte", "x"},
      {"one line end", "\n"},
      {"two line ends", "\n\n"},
      {"unterminated last line", "ab\ncd"},
      {"CR LF lines", "a\r\nb\r\n"},
      {"NUL and byte 255", std::string("\0\xff\n\0", 4)},
      {"only line ends", std::string(3 * MIB + 5, '\n')},
      {"a line end on every 4096-byte boundary", text(3 * MIB, 4096, '\n')},
      {"a line end before every 4096-byte boundary", text(3 * MIB + 1, 4095, 'z')},
      {"a line end after every 4096-byte boundary", text(4 * MIB + 77, 4097, '\n')},
      {"lines of 7, last without a line end", text(5 * MIB + 3, 7, 'q')},
      {"no line end at all", text(2 * MIB + 9, 0, 'x')},
  };
}

TEST(Skiplines, WithGetrunCountsWhatGetcWouldDeliver) {
  const Reading setups[] = {
      {.readsize = 4096},
      {.before = 1, .readsize = 4096},
      {.before = 3, .readsize = 4095, .cpus = 3},
      {.before = 70000},
      {.cpus = 1},
      {.regular = false, .readsize = 4096},
  };
  for (const Case& c : cases()) {
    std::int64_t want0 = lineends(c.input, 0);
    for (const Reading& s : setups) {
      SCOPED_TRACE(testing::Message() << c.name << (s.regular ? ", regular" : ", pipe")
                                      << ", after " << s.before << ", readsize " << s.readsize
                                      << ", cpus " << s.cpus);
      if (s.before > c.input.size()) continue;
      std::int64_t want = s.before == 0 ? want0 : lineends(c.input, s.before);
      Outcome o = skipthenrun(c.input, s);
      EXPECT_EQ(total(o), want);
      if (!s.regular) {
        EXPECT_EQ(o.counted, 0);
      }
    }
  }
}

// The rest is the last byte (and the LINE_END supplied after it), and the
// bytes getc left in the block; the threads read block after block.
TEST(Skiplines, LeavesTheLastByteAndTheBlockToGetrun) {
  Outcome o = skipthenrun(text(3 << 20, 10, '\n'), {.readsize = 4096});
  EXPECT_EQ(o.rest, "\n");
  EXPECT_EQ(o.counted, (3 << 20) / 10);
  EXPECT_GE(o.readats, (3u << 20) / 4096);
  EXPECT_EQ(skipthenrun("one\ntwo", {}).rest, "o\n");
  o = skipthenrun("one\ntwo\nthree", {.before = 1, .readsize = 4});
  EXPECT_EQ(o.counted, 1);  // the block holds "ne\n" still
  EXPECT_EQ(o.rest, "ne\ne\n");
}

// A file that ends early, in any thread's share, as one cut meanwhile does,
// leaves the whole rest to getrun.
TEST(Skiplines, AFileCutShortLeavesEverythingToGetrun) {
  const std::string input = text(4 << 20, 5, 'e');
  for (std::size_t granted : {std::size_t{0}, std::size_t{1}, std::size_t{500}}) {
    SCOPED_TRACE(testing::Message() << granted << " reads before the cut");
    Outcome o = skipthenrun(input, {.readsize = 4096, .readatsleft = granted});
    EXPECT_EQ(o.counted, 0);
    EXPECT_EQ(o.rest, input + "\n");
  }
}

// A size is a hint: a file that claims none (a pseudo file), fewer bytes
// than it holds (one that grew) or more (an attribute of 4096 that holds a
// few) has all its lines counted all the same.
TEST(Skiplines, ASizeThatLiesCostsNoLine) {
  const std::string input = text(3 << 20, 7, 'g');
  for (std::size_t claimed : {std::size_t{0}, std::size_t{1}, std::size_t{4096},
                              std::size_t{2} << 20, input.size() + 1, std::size_t{8} << 20}) {
    SCOPED_TRACE(testing::Message() << "claims " << claimed);
    Outcome o = skipthenrun(input, {.readsize = 1 << 16, .claimed = claimed});
    EXPECT_EQ(o.counted + toollib::lineends(std::span<const unsigned char>(
                              reinterpret_cast<const unsigned char*>(o.rest.data()), o.rest.size())),
              lineends(input, 0));
  }
}

}  // namespace
