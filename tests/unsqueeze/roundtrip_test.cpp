// Round trips: what the squeezer squeezed restores to the same bytes, in
// both header variants and through both decoders, with the stored checksum.
#include <gtest/gtest.h>

#include <random>

#include "tests/unsqueeze/decode_helpers.h"
#include "tests/unsqueeze/squeezer.h"

namespace detamp {
namespace {

struct Sample {
  const char* name;
  std::string bytes;
};

// The sizes and bytes are picked for the edges of the run-length layer and for code trees of
// different shapes.
std::vector<Sample> samples() {
  std::vector<Sample> s;
  s.push_back({"empty", ""});
  s.push_back({"one byte", "x"});
  // Built by count, because a string made from the literal "\0" would be empty.
  s.push_back({"one zero byte", std::string(1, '\0')});
  s.push_back({"one 0x90", "\x90"});
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  s.push_back({"all 256 values", all});
  s.push_back({"all 256 values twice, backwards", std::string(all.rbegin(), all.rend()) + all});
  // A repeat needs at least 3 bytes and holds at most 255. So 256 leaves one literal over, 257
  // leaves two, 258 starts a second repeat, 510 is two full ones and 511 adds a literal.
  for (std::size_t n : {2u, 3u, 254u, 255u, 256u, 257u, 258u, 510u, 511u, 100000u}) {
    s.push_back({"run of a", std::string(n, 'a')});
  }
  s.push_back({"long run of zeros", std::string(70000, '\0')});
  s.push_back({"runs of 0x90", std::string(1, 'a') + std::string(300, '\x90') + "bb" +
                                   std::string(3, '\x90') + std::string(300, 'b')});
  // A hex escape runs on for as long as hex digits follow; "z" ends it, where a letter from a to f
  // would become part of it.
  s.push_back({"a run after a 0x90", "\x90zzzzzz\x90\x90zz"});
  // The "c" of "abc" joins the run, which makes it 1001 long.
  s.push_back({"run at the end", "abc" + std::string(1000, 'c')});
  // The fixed seed gives the same samples in every run, so a failure can be repeated.
  std::mt19937 rng(42);
  std::string random(200000, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  s.push_back({"random binary", random});
  std::string skewed(50000, '\0');
  // About two of three bytes fall in 0 to 3, which gives uneven frequencies and frequent short
  // runs.
  for (char& c : skewed) c = static_cast<char>(rng() % 3 == 0 ? rng() : rng() % 4);
  s.push_back({"skewed binary with short runs", skewed});
  std::string text;
  const char* words[] = {"the", "squeeze", "format", "keeps", "old", "archives", "\r\n", "  "};
  while (text.size() < 300000) text += words[rng() % 8] + std::string(" ");
  s.push_back({"text", text});
  // Frequencies like Fibonacci numbers make the deepest codes.
  std::string deep;
  std::size_t a = 1, b = 1;
  for (int c = 0; c < 24; ++c) {
    // The case alternates, giving 24 different letters: A, b, C, d and so on up to x. Their runs
    // grow 1, 1, 2, 3, 5 up to 46368.
    deep.append(a, static_cast<char>('A' + c % 2 * 32 + c));
    std::size_t next = a + b;
    a = b;
    b = next;
  }
  s.push_back({"deep tree", deep});
  return s;
}

TEST(RoundTrip, RestoresTheSqueezedBytesExactly) {
  for (const Sample& sample : samples()) {
    for (HeaderKind kind : {HeaderKind::plain, HeaderKind::dated}) {
      SCOPED_TRACE(testing::Message() << sample.name << (kind == HeaderKind::plain ? " plain" : " dated"));
      squeezer::Options o;
      o.kind = kind;
      o.comment = "round trip";
      std::string file = squeezer::squeeze(sample.bytes, o);
      for (Way way : {Way::walk, Way::table}) {
        Decoded d = decode(file, way);
        EXPECT_EQ(d.failure, "");
        // EXPECT_TRUE with the sizes keeps a failure from printing hundreds of kilobytes of
        // binary.
        EXPECT_TRUE(d.bytes == sample.bytes) << d.bytes.size() << " bytes of " << sample.bytes.size();
        EXPECT_EQ(d.checksum, d.stored);
      }
    }
  }
}

TEST(RoundTrip, TheRunLengthLayerCodesRunsAndMarks) {
  const int M = REPEAT_MARK;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> want;
  };
  // The number after the mark is the whole run, counting the literal before it: "aaa" is a, M, 3.
  // A 0 there means the byte 0x90 itself. For 257, the 2 bytes after the full 255 are too few for
  // a repeat and stay literal.
  const Case cases[] = {
      {"two stay literal", "aa", {'a', 'a'}},
      {"three become a repeat", "aaa", {'a', M, 3}},
      {"a literal 0x90", "\x90", {M, 0}},
      {"0x90 runs stay literal", "\x90\x90\x90", {M, 0, M, 0, M, 0}},
      {"300 split into 255 and 45", std::string(300, 'a'), {'a', M, 255, 'a', M, 45}},
      {"257 split into 255 and two literals", std::string(257, 'a'), {'a', M, 255, 'a', 'a'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(squeezer::run_length(c.bytes), c.want);
  }
}

// A binary tree has one leaf more than it has inner nodes, so 256 nodes carry 257 symbols: every
// byte value and one more.
TEST(RoundTrip, TheSqueezerNeedsAtMost256NodesForAllSymbols) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::string file = squeezer::squeeze(all, {});
  MemorySource src(file);
  Reader in(src);
  EXPECT_EQ(read_header(in, "IN").node_count, 256);
}

}  // namespace
}  // namespace detamp
