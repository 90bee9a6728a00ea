// The table-driven decoder: the restoring loop, eight code bits at a time.
//
// For every tree node where a walk can stand between two code bytes, and for
// every value of the next code byte, a table entry holds the symbols the walk
// completes inside that byte, the node it stands at afterwards and whether it
// reached END_SYMBOL. The loop then takes one entry per code byte and copies
// the symbols out whole unless one of them is a REPEAT_MARK, which goes the
// slow way through the run-length rules of next_byte.
//
// The result is exactly that of the bit-by-bit walk (Decoder with
// restore_by_walk): the same bytes, and the read error when the input ends
// before END_SYMBOL. Building the table costs at most 256 x 256 x 8 steps.
#pragma once

#include <cstdint>
#include <vector>

#include "unsqueeze/format.h"
#include "unsqueeze/output.h"
#include "unsqueeze/reader.h"

namespace detamp {

class TableDecoder {
 public:
  explicit TableDecoder(const Header& header);

  // Decodes the coded data from the reader into the writer up to END_SYMBOL.
  void restore(Reader& in, Writer& out) const;

 private:
  struct Entry {
    std::uint8_t symbol[8];  // completed byte symbols, in order
    std::uint8_t count;      // how many of symbol[] are used
    std::uint8_t next;       // node the walk stands at after this byte
    std::uint8_t flags;      // ENDS, HAS_MARK
    std::uint8_t last;       // symbol[count - 1] when count > 0
  };
  static constexpr std::uint8_t ENDS = 1;      // END_SYMBOL completed after symbol[]
  static constexpr std::uint8_t HAS_MARK = 2;  // a REPEAT_MARK among symbol[]

  std::vector<Entry> table_;  // 256 entries per node
};

}  // namespace detamp
