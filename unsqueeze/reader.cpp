/*
 * Fills the reader's buffer from the source, one request at a time, and builds words from single
 * bytes.
 */
#include "unsqueeze/reader.h"

#include "unsqueeze/failure.h"
#include "unsqueeze/messages.h"

namespace detamp {

Reader::Reader(ByteSource& source, std::size_t block_size)
    : source_(source), buffer_(block_size == 0 ? 1 : block_size) {}

int Reader::get_word() {
  int low = get_byte();
  int high = get_byte();
  // The -1 of an ended input masks to 0xFF, so a lone byte 0x34 gives 0xFF34.
  return (low & 0xFF) | ((high & 0xFF) << 8);
}

bool Reader::refill() {
  long n = source_.read({buffer_.data(), buffer_.size()});
  if (n < 0) throw Failure(messages::read_error());
  pos_ = 0;
  end_ = static_cast<std::size_t>(n);
  return n > 0;
}

}  // namespace detamp
