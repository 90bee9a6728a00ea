// The squeeze format: constants, the decode tree and the header record.
//
// A squeezed file is a header, a decode tree of at most MAX_NODES nodes and
// Huffman-coded data over a run-length layer. Every word is 16 bits, low byte
// first. The plain header holds the checksum and the stored name; the dated
// header adds a skipped text, a comment line and the packed date and time of
// the file that was squeezed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace detamp {

// First word of a file with the plain header.
inline constexpr std::uint16_t MAGIC_PLAIN = 0xFF76;
// First word of a file with the dated header.
inline constexpr std::uint16_t MAGIC_DATED = 0xFFFA;
// Symbol that ends the coded data; its leaf value is -257.
inline constexpr int END_SYMBOL = 256;
// Run-length mark: followed by a count symbol, or 0 for a literal 0x90.
inline constexpr int REPEAT_MARK = 0x90;
// Bytes per input and output block.
inline constexpr std::size_t BLOCK_SIZE = 4096;
// Capacity of the node table.
inline constexpr int MAX_NODES = 256;
// Longest header text (stored name, skipped text, comment) that is accepted.
inline constexpr std::size_t MAX_HEADER_TEXT = 255;

// Leaf value of END_SYMBOL: a negative child v stands for the symbol ~v.
inline constexpr std::int16_t END_LEAF = -257;

// Two children: index 0 is taken on a 0 bit, index 1 on a 1 bit. A value of 0
// or more is a node index, a negative value v the leaf of symbol ~v.
struct Node {
  std::int16_t child[2] = {END_LEAF, END_LEAF};
};

enum class HeaderKind { plain, dated };

struct Header {
  HeaderKind kind = HeaderKind::plain;
  std::uint16_t checksum = 0;
  std::string stored_name;
  std::string comment;  // always empty for a plain header
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  int node_count = 0;
  std::array<Node, MAX_NODES> nodes{};
};

}  // namespace detamp
