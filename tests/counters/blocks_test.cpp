// The counters take their input a block at a time and count inside a block
// in wide vector lanes. Show that the counts do not depend on where the
// blocks and the lanes begin and end: each counter, reading a file and a
// pipe, gives what a loop over getc's characters gives, for texts whose
// lengths and contents straddle the read block and the lane chunks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/streams.h"
#include "tests/support/blackbox.h"
#include "tests/support/run.h"

namespace counterstest {

using namespace testsupport;
namespace {

constexpr std::size_t BLOCK = toollib::detail::READ_BLOCK;

struct Counts {
  std::int64_t words = 0, lines = 0, characters = 0;
};

// The counts by the rules, one character at a time: the bytes, then the
// LINE_END that follows a last line without one.
Counts reference(const std::string& text) {
  std::string chars = text;
  if (!chars.empty() && chars.back() != '\n') chars += '\n';
  Counts n;
  bool inside = false;
  for (char ch : chars) {
    bool separator = ch == ' ' || ch == '\n' || ch == '\t';
    if (!separator && !inside) ++n.words;
    inside = !separator;
    n.lines += ch == '\n';
    ++n.characters;
  }
  return n;
}

// Pseudo-random bytes, mostly letters, with every separator, NUL, 255 and
// other control bytes among them, and now and then a long word or a long run
// of separators.
std::string mixed(std::size_t size, std::uint32_t seed) {
  static const char alphabet[] = "ab\0\xff\r\v\f \t\n";
  std::string text;
  std::uint32_t x = seed;
  while (text.size() < size) {
    x = x * 1103515245u + 12345u;
    std::size_t run = (x >> 16) % 97 == 0 ? (x >> 8) % 3000 : 1;
    text.append(run, alphabet[(x >> 24) % (sizeof alphabet - 1)]);
  }
  text.resize(size);
  return text;
}

struct Text {
  std::string name;
  std::string bytes;
};

std::vector<Text> texts() {
  std::vector<Text> t;
  for (std::size_t size : {BLOCK - 1, BLOCK, BLOCK + 1, 3 * BLOCK + 4097})
    for (std::uint32_t seed : {1u, 2u})
      t.push_back({"mixed " + std::to_string(size) + " seed " + std::to_string(seed),
                   mixed(size, seed)});
  // A word that begins exactly at the start of the second block, and one that
  // goes on across it.
  t.push_back({"word begins at a block", std::string(BLOCK - 1, ' ') + "\tword\n"});
  t.push_back({"word spans a block", std::string(BLOCK - 2, ' ') + "word\n"});
  // Dense separators: every lane of every chunk counts at once.
  t.push_back({"all line ends", std::string(2 * BLOCK + 63, '\n')});
  t.push_back({"one-letter words", repeat("a ", BLOCK + 5) + "b"});
  // The last byte decides whether a line end is supplied after it: a
  // carriage return or a byte 26 there is data, and a line end is supplied.
  t.push_back({"empty", ""});
  t.push_back({"one byte", "x"});
  t.push_back({"one line end", "\n"});
  t.push_back({"CR LF lines", "one\r\ntwo\r\n"});
  t.push_back({"a carriage return last", "one\r\ntwo\r"});
  t.push_back({"a byte 26 last", "one\n\x1a"});
  return t;
}

// The count of prog on the file text, read through a pipe or from the file
// itself, which the program finds at offset (where a shell that has read part
// of it leaves it; a pipe gets only the bytes from there).
std::string count(const char* prog, const TempDir& dir, bool from_pipe, off_t offset = 0) {
  RunOptions options;
  options.cwd = dir.path();
  if (from_pipe) {
    options.input = dir.read("text").substr(static_cast<std::size_t>(offset));
  } else {
    options.stdin_file = dir / "text";
    options.stdin_offset = offset;
  }
  Result r = testsupport::run(program(prog), {}, options);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  return r.out;
}

TEST(Counters, CountAcrossBlocksAndLanesAsGetcWould) {
  for (const Text& t : texts()) {
    TempDir dir;
    dir.write("text", t.bytes);
    Counts want = reference(t.bytes);
    for (bool from_pipe : {false, true}) {
      SCOPED_TRACE(t.name + (from_pipe ? ", from a pipe" : ", from the file"));
      EXPECT_EQ(count("termtally", dir, from_pipe), std::to_string(want.words) + "\n");
      EXPECT_EQ(count("rowtally", dir, from_pipe), std::to_string(want.lines) + "\n");
      EXPECT_EQ(count("glyphtally", dir, from_pipe), std::to_string(want.characters) + "\n");
    }
  }
}

// glyphtally counts a regular file from its size less the offset it finds
// it at: the bytes a shell has read already are not counted, and a file read
// to its end, or further, has nothing left.
TEST(Glyphtally, CountsARegularFileFromWhereItsOffsetStands) {
  const std::string text = mixed(3 * BLOCK + 11, 3) + "end";
  TempDir dir;
  dir.write("text", text);
  const std::size_t size = text.size();
  for (std::size_t offset : {std::size_t{1}, BLOCK, size - 3, size - 1, size, size + 10}) {
    SCOPED_TRACE("offset " + std::to_string(offset));
    std::string rest = offset < size ? text.substr(offset) : "";
    std::string want = std::to_string(reference(rest).characters) + "\n";
    EXPECT_EQ(count("glyphtally", dir, false, static_cast<off_t>(offset)), want);
    if (offset <= size) {
      EXPECT_EQ(count("glyphtally", dir, true, static_cast<off_t>(offset)), want);
    }
  }
}

// rowtally counts a regular file of several mebibytes on threads, each a
// stretch of the rest from the offset it finds the file at: whatever the
// offset, the count is that of a pipe given the same rest. The file's offset
// is left at its end, so that a command after it in the same shell reads
// nothing more.
TEST(Rowtally, CountsTheRestOfARegularFileAsThroughAPipe) {
  const std::string text = mixed(9 * (std::size_t{1} << 20) + 5, 4) + "end";
  TempDir dir;
  dir.write("text", text);
  const std::size_t size = text.size();
  for (std::size_t offset : {std::size_t{0}, std::size_t{1}, BLOCK + 7, size / 2, size - 3,
                             size - 1, size}) {
    SCOPED_TRACE("offset " + std::to_string(offset));
    std::string want = std::to_string(reference(text.substr(offset)).lines) + "\n";
    EXPECT_EQ(count("rowtally", dir, false, static_cast<off_t>(offset)), want);
    EXPECT_EQ(count("rowtally", dir, true, static_cast<off_t>(offset)), want);
  }
  RunOptions options;
  options.cwd = dir.path();
  options.stdin_file = dir / "text";
  Result r = testsupport::run("/bin/sh", {"-c", program("rowtally").string() + "; cat"}, options);
  EXPECT_EQ(r.out, std::to_string(reference(text).lines) + "\n");
  EXPECT_EQ(r.status, 0);
}

// A file of a pseudo file system claims a size its contents do not have
// (4096 for an attribute under /sys, whatever it holds): glyphtally and
// rowtally count what reading it gives.
TEST(Counters, CountAFileWhoseSizeIsNotItsContentsAsRead) {
  const std::filesystem::path attribute = "/sys/devices/system/cpu/online";
  std::ifstream in(attribute, std::ios::binary);
  if (!in) GTEST_SKIP() << attribute << " is not there";
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(std::filesystem::file_size(attribute), contents.size()) << "not a case in point";
  RunOptions options;
  options.stdin_file = attribute;
  Result r = testsupport::run(program("glyphtally"), {}, options);
  EXPECT_EQ(r.out, std::to_string(reference(contents).characters) + "\n");
  r = testsupport::run(program("rowtally"), {}, options);
  EXPECT_EQ(r.out, std::to_string(reference(contents).lines) + "\n");
}

}  // namespace
}  // namespace counterstest
