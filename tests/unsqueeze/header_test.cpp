// read_header: both header variants, and every refusal before any output.
#include "unsqueeze/header.h"

#include <gtest/gtest.h>

#include "tests/unsqueeze/squeezer.h"
#include "unsqueeze/failure.h"
#include "unsqueeze/memory_io.h"

namespace detamp {
namespace {

using squeezer::make_file;
using squeezer::Options;

Options plain(std::string name = "NOTES.TXT") {
  Options o;
  o.kind = HeaderKind::plain;
  o.stored_name = std::move(name);
  return o;
}

// The kind is left at its default, which the tests below rely on being HeaderKind::dated. Date and
// time differ, so reading them in the wrong order would show.
Options dated(std::string name = "NOTES.TXT", std::string comment = "") {
  Options o;
  o.stored_name = std::move(name);
  o.skipped_text = "skip me";
  o.comment = std::move(comment);
  o.date = 0x1234;
  o.time = 0x5678;
  return o;
}

// A negative child is a leaf holding -(symbol + 1), so -66 stands for byte 0x41 (65). A child of
// zero or more is a node index.
const std::vector<Node> TWO_LEAVES = {Node{{-66, END_LEAF}}};

TEST(ReadHeader, ReadsThePlainHeaderAndStopsAtTheFirstCodedByte) {
  std::string file = make_file(plain(), 0xBEEF, TWO_LEAVES, "\x02Z");
  MemorySource src(file);
  Reader r(src);
  Header h = read_header(r, "IN.DAT");
  EXPECT_EQ(h.kind, HeaderKind::plain);
  EXPECT_EQ(h.checksum, 0xBEEF);
  EXPECT_EQ(h.stored_name, "NOTES.TXT");
  EXPECT_EQ(h.comment, "");
  EXPECT_EQ(h.node_count, 1);
  EXPECT_EQ(h.nodes[0].child[0], -66);
  EXPECT_EQ(h.nodes[0].child[1], END_LEAF);
  // The reader must be left on the first coded byte, because decoding continues from the same
  // Reader.
  EXPECT_EQ(r.get_byte(), 0x02);
}

TEST(ReadHeader, ReadsTheDatedHeaderSkippingItsUnusedText) {
  // The stored name comes back as written, with drive and directories. The skipped text lies
  // between it and the comment, so a wrong skip would spoil the comment and the fields after it.
  std::string file = make_file(dated("c:\\dos\\notes.txt", "a comment"), 0xBEEF, TWO_LEAVES, "\x02");
  MemorySource src(file);
  Reader r(src);
  Header h = read_header(r, "IN.DAT");
  EXPECT_EQ(h.kind, HeaderKind::dated);
  EXPECT_EQ(h.checksum, 0xBEEF);
  EXPECT_EQ(h.stored_name, "c:\\dos\\notes.txt");
  EXPECT_EQ(h.comment, "a comment");
  EXPECT_EQ(h.date, 0x1234);
  EXPECT_EQ(h.time, 0x5678);
  EXPECT_EQ(h.node_count, 1);
  EXPECT_EQ(r.get_byte(), 0x02);
}

TEST(ReadHeader, NodeCountZeroLeavesTheRootWithTwoEndLeaves) {
  std::string file = make_file(plain(), 0, {}, "\x00");
  MemorySource src(file);
  Reader r(src);
  Header h = read_header(r, "IN.DAT");
  EXPECT_EQ(h.node_count, 0);
  EXPECT_EQ(h.nodes[0].child[0], END_LEAF);
  EXPECT_EQ(h.nodes[0].child[1], END_LEAF);
}

TEST(ReadHeader, AcceptsTheLargestTreeAndTheLongestTexts) {
  // Both children sit at a limit: 255 is the last index in a tree of 256 nodes, and -256 is the
  // leaf for byte 255. The last node points to itself, so a loop is no reason for refusal here.
  std::vector<Node> full(256, Node{{255, -256}});
  std::string text(MAX_HEADER_TEXT, 'x');
  Options o = dated(text, text);
  o.skipped_text = text;
  std::string file = make_file(o, 0, full, "");
  MemorySource src(file);
  Reader r(src);
  Header h = read_header(r, "IN.DAT");
  EXPECT_EQ(h.node_count, 256);
  EXPECT_EQ(h.stored_name, text);
  EXPECT_EQ(h.comment, text);
}

// Header words are stored low byte first: word(0x76FF) gives the bytes FF 76, the plain magic in
// reverse.
std::string word(std::uint16_t w) { return {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }

TEST(ReadHeader, RefusesBadFilesWithTheirMessages) {
  const std::string NOT = "detamp: IN.DAT is not a TAMPed file\n";
  const std::string TREE = "detamp: IN.DAT has an invalid decode tree\n";
  const std::string LONG = "detamp: IN.DAT has a header text longer than 255 bytes\n";
  const std::string SHORT = "detamp: IN.DAT ends inside its header\n";
  // One byte over the limit, paired with the test above, which accepts texts of exactly
  // MAX_HEADER_TEXT.
  const std::string too_long(MAX_HEADER_TEXT + 1, 'x');
  Options long_skip = dated();
  long_skip.skipped_text = too_long;
  struct Case {
    const char* name;
    std::string file;
    std::string message;
  };
  // A missing byte counts as 0xFF in the magic, so a lone 0x76 passes as plain and fails only
  // later. The last argument of make_file overrides the node count; 0x8000 and 0xFFFF are negative
  // as signed 16-bit values, so a check for more than 256 alone could miss them. Child indices
  // must stay below the count: with one node, index 1 is already refused. Leaf -258 would be
  // symbol 257, one past the end symbol. The explicit length 8 keeps the zero bytes inside the
  // last literal.
  const Case cases[] = {
      {"empty file", "", NOT},
      {"magic bytes swapped", word(0x76FF) + word(0) + std::string(1, '\0'), NOT},
      {"a lone 0x76 reads as the plain magic", "\x76", SHORT},
      {"a lone 0x00", std::string(1, '\0'), NOT},
      {"dated magic bytes swapped", word(0xFAFF), NOT},
      {"count 257", make_file(plain(), 0, {}, "", 257), TREE},
      {"count 0xFFFF", make_file(plain(), 0, {}, "", 0xFFFF), TREE},
      {"count 0x8000", make_file(plain(), 0, {}, "", 0x8000), TREE},
      {"plain file ending after the stored name", squeezer::header_prefix(plain(), 0), TREE},
      {"child index at the node count", make_file(plain(), 0, {Node{{1, -1}}}, "\x00"), TREE},
      {"child index far past it", make_file(plain(), 0, {Node{{-1, 300}}}, "\x00"), TREE},
      {"second node pointing past", make_file(plain(), 0, {Node{{1, -1}}, Node{{2, -1}}}, ""), TREE},
      {"leaf below END_SYMBOL", make_file(plain(), 0, {Node{{-258, -1}}}, "\x00"), TREE},
      {"lowest word as a leaf", make_file(plain(), 0, {Node{{-1, -32768}}}, "\x00"), TREE},
      {"stored name too long", make_file(plain(too_long), 0, {}, "\x00"), LONG},
      {"skipped text too long", make_file(long_skip, 0, {}, "\x00"), LONG},
      {"comment too long", make_file(dated("A", too_long), 0, {}, "\x00"), LONG},
      {"end inside the stored name", word(MAGIC_PLAIN) + word(0) + "NOTES", SHORT},
      {"end inside the comment", word(MAGIC_DATED) + std::string("N\0S\0comm", 8), SHORT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource src(c.file);
    Reader r(src);
    try {
      read_header(r, "IN.DAT");
      // Reached only when read_header returns normally. The failure is recorded without ending the
      // loop, so the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const Failure& f) {
      EXPECT_EQ(f.message, c.message);
    }
  }
}

}  // namespace
}  // namespace detamp
