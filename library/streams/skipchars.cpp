#include "library/streams.h"

namespace toollib {

// Bytes still in the block stay there for getrun; the file's offset is moved
// past the bytes after them, up to its last one.
std::int64_t skipchars(int fd) {
  std::optional<FileExtent> extent = detail::skippable(fd);
  if (!extent) return 0;
  detail::fdtable[fd].file->regular()->seek(extent->size - 1);
  return static_cast<std::int64_t>(extent->size - 1 - extent->offset);
}

}  // namespace toollib
