#include "library/streams.h"

namespace toollib {

// Bytes still in the block stay there for getrun; the file's offset is moved
// past the bytes after them, up to its last one.
std::int64_t skipchars(int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX) return 0;
  detail::Descriptor& d = detail::fdtable[fd];
  if (d.mode != MODE_READ || d.exhausted) return 0;
  std::optional<FileExtent> extent = d.file->extent();
  if (!extent || extent->size <= extent->offset + 1) return 0;
  d.file->seek(extent->size - 1);
  return static_cast<std::int64_t>(extent->size - 1 - extent->offset);
}

}  // namespace toollib
