/*
 * Yields a descriptor's file extent only once the byte at its claimed end has been read.
 */
#include "library/streams.h"

namespace toollib::detail {

std::optional<FileExtent> skippable(int fd) {
  Descriptor* d = reader(fd);
  if (d == nullptr || d->in.ended()) return std::nullopt;
  RegularFile* file = d->file->regular();
  if (file == nullptr) return std::nullopt;
  FileExtent extent = file->extent();
  unsigned char last = 0;
  // Size 0 stops before size - 1 is formed; size 10 at offset 9 is refused too.
  if (extent.size <= extent.offset + 1 || file->readat(extent.size - 1, &last, 1) != 1)
    return std::nullopt;
  return extent;
}

}  // namespace toollib::detail
