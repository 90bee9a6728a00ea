#include "library/streams.h"

namespace toollib {

const HostFile* stretchable(int fd, FileExtent& extent) {
  if (static_cast<unsigned>(fd) > FD_MAX) return nullptr;
  detail::Descriptor& d = detail::fdtable[fd];
  if (d.mode != MODE_READ || d.exhausted) return nullptr;
  std::optional<FileExtent> e = d.file->extent();
  if (!e) return nullptr;
  extent = *e;
  return d.file.get();
}

void skipto(int fd, std::uint64_t at) { detail::hostfile(fd).seek(at); }

}  // namespace toollib
