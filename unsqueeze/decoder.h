// The bit-by-bit decoder: decode_symbol and next_byte.
//
// decode_symbol walks the decode tree from the root one bit at a time, taking
// each code byte's bits from the least significant up, and returns a byte
// value, or -1 for END_SYMBOL. It throws Failure with the read-error message
// when the input ends before END_SYMBOL.
//
// next_byte expands the run-length layer: a REPEAT_MARK followed by 0 is one
// literal 0x90; followed by n it makes the byte before the mark occur n times
// in all (a count of 1 acts as 2); the mark does not change that byte. A mark
// followed by END_SYMBOL ends the data there and the mark is dropped. After
// the end every call returns -1.
//
// This is the reference decoder; the restoring loop uses TableDecoder, which
// gives the same bytes and errors faster.
#pragma once

#include "unsqueeze/format.h"
#include "unsqueeze/output.h"
#include "unsqueeze/reader.h"

namespace detamp {

class Decoder {
 public:
  Decoder(Reader& in, const Header& header) : in_(in), nodes_(header.nodes) {}

  int decode_symbol();
  int next_byte();

 private:
  Reader& in_;
  const std::array<Node, MAX_NODES>& nodes_;
  unsigned code_byte_ = 0;
  int bit_count_ = 99;  // above 7, so the first bit fetches a byte
  int repeat_ = 0;
  int last_byte_ = 0;
  bool ended_ = false;
};

// The restoring loop over next_byte: every byte to the writer, up to the end.
void restore_by_walk(Decoder& decoder, Writer& out);

}  // namespace detamp
