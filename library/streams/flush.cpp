/*
 * Drains one writer, or every writer when fd is 0; reading, free and out-of-range descriptors are
 * passed over.
 */
#include "library/streams.h"

namespace toollib {

void flush(int fd) {
  if (fd == 0) {
    for (int i = FD_STDOUT; i <= FD_MAX; ++i) flush(i);
    return;
  }
  if (fd < FD_STDOUT || fd > FD_MAX) return;
  detail::Descriptor& d = detail::fdtable[fd];
  if (d.mode == MODE_WRITE) detail::drain(d);
}

}  // namespace toollib
