// The table-driven decoder: the restoring loop, many code bits at a time.
//
// The code bits wait in a 64-bit buffer, least significant first, in the
// order the walk takes them. A table indexed by the next TABLE_BITS bits
// holds the symbols whose codes lie wholly inside those bits (at most
// MAX_SYMBOLS), how many bits those codes take, and flags: END_SYMBOL follows
// the symbols, or a REPEAT_MARK is among them, or the first code is longer
// than TABLE_BITS. In the last case the entry holds the node the walk stands
// at after TABLE_BITS bits, and the walk goes on from there bit by bit.
// Whatever the tree, the table has 2^TABLE_BITS entries of 8 bytes (16 KiB),
// so that it stays in the first-level cache; each step of the loop is one
// lookup that depends only on the bits left over from the step before.
//
// A REPEAT_MARK, the end, a long code and the last few bytes of an input
// block go the slow way: one symbol at a time through the run-length rules of
// next_byte, the bits fetched a byte at a time as the walk fetches them.
//
// The result is exactly that of the bit-by-bit walk (Decoder with
// restore_by_walk): the same bytes, the same host reads and writes in the
// same order, and the read error when the input ends before END_SYMBOL. After
// the end the reader stands right after the byte that held it.
#pragma once

#include <cstdint>
#include <vector>

#include "unsqueeze/format.h"
#include "unsqueeze/output.h"
#include "unsqueeze/reader.h"

namespace detamp {

class TableDecoder {
 public:
  static constexpr unsigned TABLE_BITS = 13;
  static constexpr unsigned MAX_SYMBOLS = 7;

  explicit TableDecoder(const Header& header);

  // Decodes the coded data from the reader into the writer up to END_SYMBOL.
  void restore(Reader& in, Writer& out) const;

 private:
  // A step: the code bits the entry takes, and its flags, which are 0 for a
  // plain run of byte symbols. The steps are kept apart from the symbols so
  // that the loop goes from one lookup to the next through 2^TABLE_BITS
  // bytes, which stay in the first-level cache.
  static constexpr std::uint8_t BITS = 0x0F;
  static constexpr std::uint8_t ENDS = 0x10;      // END_SYMBOL completed after the symbols
  static constexpr std::uint8_t HAS_MARK = 0x20;  // a REPEAT_MARK among them
  static constexpr std::uint8_t LONG = 0x40;      // no code completed inside TABLE_BITS
  static_assert(TABLE_BITS <= BITS);

  struct Symbols {
    std::uint8_t symbol[MAX_SYMBOLS];  // completed byte symbols, in order
    std::uint8_t count;                // how many of symbol[] are used
  };

  class Run;

  std::array<Node, MAX_NODES> nodes_;
  std::vector<std::uint8_t> steps_;  // 2^TABLE_BITS of each, indexed by the next bits
  std::vector<Symbols> symbols_;
};

}  // namespace detamp
