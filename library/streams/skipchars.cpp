#include "library/streams.h"

namespace toollib {

// Bytes still in the block stay there for getrun; the file's offset is moved
// past the bytes after them, up to its last one.
std::int64_t skipchars(int fd) {
  detail::Descriptor* d = detail::reader(fd);
  if (d == nullptr || d->in.ended()) return 0;
  std::optional<FileExtent> extent = d->file->extent();
  if (!extent || extent->size <= extent->offset + 1) return 0;
  d->file->seek(extent->size - 1);
  return static_cast<std::int64_t>(extent->size - 1 - extent->offset);
}

}  // namespace toollib
