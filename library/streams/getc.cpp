// The slow path of getc and getcf, taken when a descriptor's block is used up.
#include "library/streams.h"

namespace toollib::detail {

// Fetches the next block; at the end of input supplies the LINE_END that a
// last unterminated line lacks, then EOF_MARK on every call.
Char refill(int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX) return EOF_MARK;
  Descriptor& d = fdtable[fd];
  if (d.mode != MODE_READ || d.exhausted) return EOF_MARK;
  if (d.rcur != nullptr && d.rcur != d.block.get()) d.last = d.rcur[-1];
  std::size_t got = d.file->read(d.block.get(), READ_BLOCK);
  if (got == 0) {
    d.exhausted = true;
    d.rcur = d.rend = nullptr;
    return d.last == '\n' ? EOF_MARK : LINE_END;
  }
  d.rcur = d.block.get();
  d.rend = d.rcur + got;
  return bytechar(*d.rcur++);
}

}  // namespace toollib::detail
