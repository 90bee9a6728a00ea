/*
 * Each symbol comes from a walk down the tree and passes through the run-length layer before it
 * reaches the writer; the bit position and pending repeats carry over from call to call.
 */
#include "unsqueeze/decoder.h"

#include "unsqueeze/failure.h"
#include "unsqueeze/messages.h"

namespace detamp {

int Decoder::decode_symbol() {
  int node = 0;
  for (;;) {
    // Codes don't end on byte boundaries: bits left in code_byte_ begin the next symbol.
    if (++bit_count_ > 7) {
      int c = in_.get_byte();
      if (c < 0) throw Failure(messages::read_error());
      code_byte_ = static_cast<unsigned>(c);
      bit_count_ = 0;
    } else {
      code_byte_ >>= 1;
    }
    int child = nodes_[static_cast<std::size_t>(node)].child[code_byte_ & 1];
    if (child >= 0) {
      node = child;
      continue;
    }
    int symbol = ~child;
    return symbol == END_SYMBOL ? -1 : symbol;
  }
}

int Decoder::next_byte() {
  if (ended_) return -1;
  if (repeat_ > 0) {
    --repeat_;
    return last_byte_;
  }
  int c = decode_symbol();
  if (c == REPEAT_MARK) {
    int n = decode_symbol();
    if (n == 0) return REPEAT_MARK;
    if (n > 0) {
      // One copy is already out and one is returned here, so a count of 5 leaves 3.
      repeat_ = n - 2;
      return last_byte_;
    }
    c = -1;  // the data end right after a mark: the mark is dropped
  }
  last_byte_ = c;
  if (c < 0) ended_ = true;
  return c;
}

void restore_by_walk(Decoder& decoder, Writer& out) {
  for (int c = decoder.next_byte(); c >= 0; c = decoder.next_byte()) out.put_byte(c);
}

}  // namespace detamp
