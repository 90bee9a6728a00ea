// The bit-by-bit decoder: tree walk, bit order and the run-length rules.
#include "unsqueeze/decoder.h"

#include <gtest/gtest.h>

#include "tests/unsqueeze/decode_helpers.h"
#include "tests/unsqueeze/squeezer.h"

namespace detamp {
namespace {

using squeezer::make_file;

squeezer::Options plain() {
  squeezer::Options o;
  o.kind = HeaderKind::plain;
  return o;
}

TEST(Decoder, NodeCountZeroAndOneDataByteIsAnEmptyFile) {
  Decoded d = decode(make_file(plain(), 0, {}, std::string(1, '\0')), Way::walk);
  EXPECT_EQ(d.failure, "");
  EXPECT_EQ(d.bytes, "");
  EXPECT_EQ(d.checksum, 0);
}

TEST(Decoder, TakesTheBitsOfEachByteFromTheLeastSignificantUp) {
  // Root: bit 0 is byte 0x41, bit 1 the end. 0x02 reads 0, 1.
  std::vector<Node> tree = {Node{{-66, END_LEAF}}};
  EXPECT_EQ(decode(make_file(plain(), 0, tree, "\x02"), Way::walk).bytes, "A");
  // 0xFA reads 0, 1: the low bit decides; 0x01 reads 1 at once: nothing.
  EXPECT_EQ(decode(make_file(plain(), 0, tree, "\xFA"), Way::walk).bytes, "A");
  EXPECT_EQ(decode(make_file(plain(), 0, tree, "\x01"), Way::walk).bytes, "");
  // Eight A's fill a byte; the end comes with the first bit of the next.
  EXPECT_EQ(decode(make_file(plain(), 0, tree, std::string("\x00\x01", 2)), Way::walk).bytes,
            std::string(8, 'A'));
}

TEST(Decoder, KeepsTheBitStateAcrossSymbolsAndNodes) {
  // Node 0: 0 -> node 1, 1 -> 'B'. Node 1: 0 -> 'A', 1 -> end.
  std::vector<Node> tree = {Node{{1, -67}}, Node{{-66, END_LEAF}}};
  // Bits 1, 0 0, 1, 0 1: B A B end -> 0b101001 = 0x29.
  EXPECT_EQ(decode(make_file(plain(), 0, tree, "\x29"), Way::walk).bytes, "BAB");
}

TEST(Decoder, IgnoresEverythingAfterTheEnd) {
  std::vector<Node> tree = {Node{{-66, END_LEAF}}};
  Decoded d = decode(make_file(plain(), 0, tree, "\x02garbage"), Way::walk);
  EXPECT_EQ(d.failure, "");
  EXPECT_EQ(d.bytes, "A");
}

TEST(Decoder, AnInputEndingBeforeTheEndSymbolIsAReadError) {
  std::vector<Node> tree = {Node{{-66, END_LEAF}}};
  EXPECT_EQ(decode(make_file(plain(), 0, tree, ""), Way::walk).failure, "detamp: read error\n");
  EXPECT_EQ(decode(make_file(plain(), 0, tree, std::string(3, '\0')), Way::walk).failure,
            "detamp: read error\n");
  // A tree that loops without a leaf only stops at the end of the input.
  std::vector<Node> loop = {Node{{0, 0}}};
  EXPECT_EQ(decode(make_file(plain(), 0, loop, "abc"), Way::walk).failure,
            "detamp: read error\n");
}

TEST(Decoder, ExpandsRepeatMarks) {
  const int M = REPEAT_MARK;
  struct Case {
    const char* name;
    std::vector<int> symbols;
    std::string want;
  };
  const Case cases[] = {
      {"count 5", {0x41, M, 5}, "AAAAA"},
      {"count 0 is a literal 0x90", {0x41, M, 0}, "A\x90"},
      {"a repeat after a literal 0x90 repeats the byte before it", {0x41, M, 0, M, 3},
       "A\x90" "AA"},
      {"count 1 acts as 2", {0x41, M, 1}, "AA"},
      {"count 2", {0x41, M, 2}, "AA"},
      {"a mark at the start repeats byte 0", {M, 3}, std::string(2, '\0')},
      {"count 255", {0x41, M, 255}, std::string(255, 'A')},
      {"the count may be 0x90 itself", {0x42, M, M}, std::string(0x90, 'B')},
      {"two literal marks", {M, 0, M, 0}, "\x90\x90"},
      {"repeats chain on the same byte", {0x41, M, 3, M, 3}, "AAAAA"},
      {"a mark whose count is the end is dropped", {0x41, 0x42, M}, "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = decode(squeezer::squeeze_symbols(c.symbols, plain()), Way::walk);
    EXPECT_EQ(d.failure, "");
    EXPECT_EQ(d.bytes, c.want);
  }
}

TEST(Decoder, ReturnsMinusOneForeverAfterTheEnd) {
  std::string file = squeezer::squeeze_symbols({0x41, REPEAT_MARK, 4}, plain());
  MemorySource src(file);
  Reader in(src);
  Header h = read_header(in, "IN");
  Decoder dec(in, h);
  EXPECT_EQ(dec.next_byte(), 0x41);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dec.next_byte(), 0x41);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dec.next_byte(), -1);
}

}  // namespace
}  // namespace detamp
