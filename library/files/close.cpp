#include "library/files.h"

#include "library/streams.h"

namespace toollib {

// The close is checked: what the system reports only then is a write failure.
void close(int fd) {
  if (fd < FD_FIRST_NAMED || fd > FD_MAX) return;
  flush(fd);
  if (detail::fdtable[fd].mode != MODE_FREE) detail::release(fd)->close();
}

}  // namespace toollib
