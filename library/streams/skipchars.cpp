#include "library/streams.h"

namespace toollib {

// Bytes still in the block stay there for getrun; the host passes over the
// file's bytes after them, up to its last one.
std::int64_t skipchars(int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX) return 0;
  detail::Descriptor& d = detail::fdtable[fd];
  if (d.mode != MODE_READ || d.exhausted) return 0;
  return static_cast<std::int64_t>(d.file->skip(1));
}

}  // namespace toollib
