// The slow path of getc and getcf, taken when a descriptor's block is used up.
#include "library/streams.h"

namespace toollib::detail {

Char refill(int fd) {
  Descriptor* d = reader(fd);
  return d != nullptr && d->in.fill(*d) ? bytechar(d->in.get()) : EOF_MARK;
}

}  // namespace toollib::detail
