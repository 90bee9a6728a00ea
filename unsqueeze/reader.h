// Block-buffered input reader: get_byte and get_word.
//
// get_byte hands out the input one byte at a time from a buffer filled one
// block per host request; it returns -1 when the input is exhausted, and a
// later call asks the host again. A failed read is not taken for the end of
// the input: it throws Failure with the read-error message, so that damaged
// media never pass for a short file. get_word reads a low byte, then a high
// byte; past the end it comes back as 0xFFFF.
//
// The table-driven decoder takes whole buffers through block() and consume().
#pragma once

#include <cstddef>
#include <span>

#include "unsqueeze/bytes.h"
#include "unsqueeze/format.h"

namespace detamp {

class Reader {
 public:
  explicit Reader(ByteSource& source, std::size_t block_size = BLOCK_SIZE);

  int get_byte() {
    if (pos_ == end_ && !refill()) return -1;
    return buffer_[pos_++];
  }
  int get_word();

  // The unread bytes of the buffer, refilled first when it is empty; an empty
  // span means the end of the input.
  std::span<const unsigned char> block() {
    if (pos_ == end_) refill();
    return {buffer_.data() + pos_, end_ - pos_};
  }
  void consume(std::size_t n) { pos_ += n; }

 private:
  bool refill();

  ByteSource& source_;
  Buffer buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

}  // namespace detamp
