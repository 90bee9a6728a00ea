// The table-driven decoder: the restoring loop, many code bits at a time.
//
// The code bits wait in a 64-bit buffer, least significant first, in the
// order the walk takes them. Two tables are indexed by the next TABLE_BITS
// bits. One holds the bytes of the codes that lie wholly inside those bits,
// at most MAX_SYMBOLS of them: byte symbols, and the literal 0x90 that a
// REPEAT_MARK with the count 0 makes. The other, the step, holds how many
// bits those codes take and flags: a mark with its count is among them, or
// END_SYMBOL follows them, or the first code (or a mark with its count) is
// longer than TABLE_BITS. Each pass of the loop is one lookup that depends
// only on the bits the last step left over, through the step table of 2^13
// bytes (8 KiB), which stays in the first-level cache; the byte table (64
// KiB) is only read, never waited for.
//
// An entry with a mark takes one more look, at a third table: the copies
// that the mark with its count makes of the byte before it, which end the
// entry, and whether the entry sets that byte. A mark whose count lies beyond
// the bits ends its entry, and the count is looked up at once in a fourth
// table, of the first code in the next bits. The byte a repeat copies is the
// last byte symbol; it is the output's last byte unless that is a literal
// 0x90, so only the bytes after a literal have to be remembered, and only
// entries with a mark look at them: the plain loop does not change.
//
// The end, a long code and the last few bytes of an input block go the slow
// way: one symbol at a time through the run-length rules of next_byte (a mark
// with its count), walking the tree with the bits fetched a byte at a time as
// the walk fetches them.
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
  static constexpr std::uint8_t MARKED = 0x10;  // a REPEAT_MARK with its count among them
  static constexpr std::uint8_t ENDS = 0x20;    // END_SYMBOL completed after the symbols
  static constexpr std::uint8_t LONG = 0x40;    // nothing completed inside TABLE_BITS
  static_assert(TABLE_BITS <= BITS);

  struct Symbols {
    std::uint8_t symbol[MAX_SYMBOLS];  // completed bytes, in order
    std::uint8_t count;                // how many of symbol[] are used
  };

  // What a marked entry does besides storing its bytes.
  struct Mark {
    std::uint8_t repeat = 0;     // copies of the repeated byte after the bytes
    std::uint8_t last = 0;       // the repeated byte from the entry on...
    bool sets_last = false;      // ...when the entry holds a byte symbol
    bool ends_literal = false;   // its last byte is a literal 0x90
    bool open = false;           // the count is not among its bits
  };

  // The first code in the bits of an index: its symbol and length, 0 when
  // it is longer than TABLE_BITS.
  struct First {
    std::int16_t symbol = 0;
    std::uint8_t bits = 0;
  };

  class Run;

  std::array<Node, MAX_NODES> nodes_;
  // 2^TABLE_BITS of each, indexed by the next code bits.
  std::vector<std::uint8_t> steps_;
  std::vector<Symbols> symbols_;
  std::vector<Mark> marks_;
  std::vector<First> firsts_;
};

}  // namespace detamp
