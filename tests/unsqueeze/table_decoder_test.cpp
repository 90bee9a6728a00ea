// The table-driven decoder gives exactly what the bit-by-bit walk gives:
// the same bytes, the same checksum and the same read error, for squeezed
// files and for arbitrary trees and data.
#include "unsqueeze/table_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/unsqueeze/decode_helpers.h"
#include "tests/unsqueeze/squeezer.h"

namespace detamp {
namespace {

// A random valid tree: children are node indices below the count (loops
// included) or leaves, with REPEAT_MARK, small counts and the end frequent.
std::vector<Node> random_tree(std::mt19937& rng) {
  int count = std::uniform_int_distribution<int>(0, 256)(rng);
  if (rng() % 2) count = std::uniform_int_distribution<int>(0, 6)(rng);
  std::vector<Node> nodes(static_cast<std::size_t>(count));
  for (Node& n : nodes) {
    for (auto& child : n.child) {
      unsigned pick = rng() % 8;
      int symbol;
      if (pick < 3 && count > 0) {
        child = static_cast<std::int16_t>(rng() % static_cast<unsigned>(count));
        continue;
      } else if (pick == 3) {
        symbol = REPEAT_MARK;
      } else if (pick == 4) {
        symbol = END_SYMBOL;
      } else if (pick == 5) {
        symbol = static_cast<int>(rng() % 4);
      } else {
        symbol = static_cast<int>(rng() % 257);
      }
      child = static_cast<std::int16_t>(~symbol);
    }
  }
  return nodes;
}

TEST(TableDecoder, MatchesTheWalkOnRandomTreesAndData) {
  std::mt19937 rng(20240601);
  squeezer::Options o;
  o.kind = HeaderKind::plain;
  for (int round = 0; round < 3000; ++round) {
    std::vector<Node> tree = random_tree(rng);
    std::string data(rng() % 64, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    std::string file = squeezer::make_file(o, static_cast<std::uint16_t>(rng()), tree, data);
    std::size_t read_block = 1 + rng() % 9;
    std::size_t write_block = 1 + rng() % 300;
    Decoded walk = decode(file, Way::walk, read_block, static_cast<std::size_t>(-1), write_block);
    Decoded table = decode(file, Way::table, BLOCK_SIZE, 1 + rng() % 5, write_block);
    ASSERT_EQ(table, walk) << "round " << round;
  }
}

TEST(TableDecoder, MatchesTheWalkOnSqueezedFilesCutAnywhere) {
  std::mt19937 rng(7);
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    auto r = rng() % 10;
    if (r < 6) {
      text += static_cast<char>('a' + rng() % 26);
    } else if (r < 8) {
      text.append(rng() % 300, 'x');
    } else if (r == 8) {
      text.append(rng() % 5, '\x90');
    } else {
      text.append(rng() % 700, static_cast<char>(rng()));
    }
  }
  std::string file = squeezer::squeeze(text);
  ASSERT_EQ(decode(file, Way::table).bytes, text);
  for (std::size_t cut = 0; cut < file.size(); cut += 1 + rng() % 97) {
    SCOPED_TRACE(cut);
    std::string part = file.substr(0, cut);
    ASSERT_EQ(decode(part, Way::table, BLOCK_SIZE, 1 + rng() % 4096, 1 + rng() % 5000),
              decode(part, Way::walk));
  }
}

TEST(TableDecoder, StopsAtTheEndInsideABlock) {
  // The end comes in the first code byte; the rest of the block is left alone.
  squeezer::Options o;
  o.kind = HeaderKind::plain;
  std::string file = squeezer::make_file(o, 0, {Node{{-66, END_LEAF}}}, "\x02" "after");
  MemorySource src(file);
  Reader in(src);
  MemorySink sink;
  Writer out(sink);
  Header h = read_header(in, "IN");
  TableDecoder(h).restore(in, out);
  out.flush_output();
  EXPECT_EQ(sink.data(), "A");
  EXPECT_EQ(in.get_byte(), 'a');
}

}  // namespace
}  // namespace detamp
