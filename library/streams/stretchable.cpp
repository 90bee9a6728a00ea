/*
 * Hands out the regular file behind a descriptor with its extent, and moves its offset.
 */
#include "library/streams.h"

namespace toollib {

// extent is written only when the result is non-null.
const RegularFile* stretchable(int fd, FileExtent& extent) {
  detail::Descriptor* d = detail::reader(fd);
  if (d == nullptr || d->in.ended()) return nullptr;
  const RegularFile* file = d->file->regular();
  if (file == nullptr) return nullptr;
  extent = file->extent();
  return file;
}

void skipto(int fd, std::uint64_t at) {
  // Other kinds of file are left untouched.
  if (RegularFile* file = detail::hostfile(fd).regular()) file->seek(at);
}

}  // namespace toollib
