#include "library/files.h"

#include "library/streams.h"

namespace toollib {

void close(int fd) {
  if (fd < FD_FIRST_NAMED || fd > FD_MAX) return;
  flush(fd);
  detail::fdtable[fd] = detail::Descriptor{};
}

}  // namespace toollib
