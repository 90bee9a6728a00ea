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
    // Reads of a few bytes keep the table to its slow path at block ends;
    // whole reads let it take eight bytes at a time.
    Decoded table = decode(file, Way::table, BLOCK_SIZE, 1 + rng() % 5, write_block);
    ASSERT_EQ(table, walk) << "round " << round;
    ASSERT_EQ(decode(file, Way::table, BLOCK_SIZE, static_cast<std::size_t>(-1), write_block), walk)
        << "round " << round;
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

// A comb: node i has the leaf of symbols[i] on bit 0 and node i + 1 on bit 1,
// the last node END_SYMBOL on bit 1. The code of symbols[i] is i one bits and
// a zero bit, so the codes run from 1 bit to far beyond the table's bits.
struct Comb {
  std::vector<int> symbols;

  std::vector<Node> tree() const {
    std::vector<Node> nodes(symbols.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      nodes[i].child[0] = static_cast<std::int16_t>(~symbols[i]);
      nodes[i].child[1] = i + 1 < nodes.size() ? static_cast<std::int16_t>(i + 1) : END_LEAF;
    }
    return nodes;
  }

  // The code bits of the symbols at the given positions of the comb, then
  // END_SYMBOL, packed least significant bit first.
  std::string coded(const std::vector<std::size_t>& positions) const {
    std::string bytes;
    std::size_t nbits = 0;
    auto put = [&](bool bit) {
      if (nbits % 8 == 0) bytes.push_back('\0');
      if (bit) bytes.back() = static_cast<char>(bytes.back() | (1 << (nbits % 8)));
      ++nbits;
    };
    for (std::size_t p : positions) {
      for (std::size_t k = 0; k < p; ++k) put(true);
      put(false);
    }
    for (std::size_t k = 0; k < symbols.size(); ++k) put(true);
    return bytes;
  }
};

// Show that codes of every length around the table's bits, and far longer,
// decode as the walk decodes them: a code that ends on the last table bit, one
// that ends one bit past it, a mark or a count whose code is long, and runs of
// 1-bit codes that fill more than one table entry.
TEST(TableDecoder, CodesLongerThanTheTableBitsDecodeAsTheWalk) {
  constexpr std::size_t TB = TableDecoder::TABLE_BITS;
  Comb comb;
  for (int i = 0; i < 3 * static_cast<int>(TB); ++i) comb.symbols.push_back('a' + i % 26);
  comb.symbols[TB + 1] = REPEAT_MARK;  // a mark whose code is longer than the table
  comb.symbols[1] = REPEAT_MARK;
  comb.symbols[2] = 0;                 // the count that makes a literal 0x90
  comb.symbols[TB] = 5;                // a count whose code is longer than the table
  squeezer::Options o;
  o.kind = HeaderKind::plain;
  auto file_of = [&](const std::vector<std::size_t>& positions) {
    return squeezer::make_file(o, 0, comb.tree(), comb.coded(positions));
  };

  // The known result of one sequence: a code of TB bits, a mark of TB + 2
  // and its count 5 of TB + 1 (five in all), a 1-bit code, a literal 0x90 and
  // the longest code.
  char m = static_cast<char>(comb.symbols[TB - 1]);
  std::string want = std::string(5, m) + "a\x90" + static_cast<char>(comb.symbols.back());
  const std::string known = file_of({TB - 1, TB + 1, TB, 0, 1, 2, comb.symbols.size() - 1});
  EXPECT_EQ(decode(known, Way::table).bytes, want);

  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::size_t> positions;
    for (std::size_t n = rng() % 100; n > 0; --n) {
      auto pick = rng() % 4;
      if (pick == 0) {
        positions.insert(positions.end(), 1 + rng() % 20, 0);
      } else {
        positions.push_back(pick == 1 ? TB - 1 + rng() % 3 : rng() % comb.symbols.size());
      }
    }
    const std::string file = file_of(positions);
    std::size_t chunk = round % 2 ? static_cast<std::size_t>(-1) : 1 + rng() % 11;
    ASSERT_EQ(decode(file, Way::table, BLOCK_SIZE, chunk), decode(file, Way::walk))
        << "round " << round;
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
