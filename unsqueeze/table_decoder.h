// The table-driven decoder: the restoring loop, many code bits at a time.
//
// The code bits wait in a 64-bit buffer, least significant first, in the
// order the walk takes them. Two tables are indexed by the next TABLE_BITS
// bits. One holds the byte symbols whose codes lie wholly inside those bits,
// at most MAX_SYMBOLS of them; the other, the step, holds how many bits those
// codes take and flags: END_SYMBOL follows the symbols, or a REPEAT_MARK is
// among them, or the first code is longer than TABLE_BITS. Each pass of the
// loop is one lookup that depends only on the bits the last step left over,
// through the step table of 2^13 bytes (8 KiB), which stays in the
// first-level cache; the symbol table (64 KiB) is only read, never waited for.
//
// A REPEAT_MARK, the end, a long code and the last few bytes of an input
// block go the slow way: one symbol at a time through the run-length rules of
// next_byte, walking the tree with the bits fetched a byte at a time as the
// walk fetches them. A long code is walked from the root again.
//
// The result is exactly that of the bit-by-bit walk (Decoder with
// restore_by_walk): the same bytes, the same host reads and writes in the
// same order, and the read error when the input ends before END_SYMBOL. After
// the end the reader stands right after the byte that held it.
#pragma once

#include <array>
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
  // plain run of byte symbols.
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
  // 2^TABLE_BITS of each, indexed by the next code bits.
  std::vector<std::uint8_t> steps_;
  std::vector<Symbols> symbols_;
};

}  // namespace detamp
