#include "library/files.h"

#include "library/files/named.h"
#include "library/host.h"
#include "library/streams.h"

namespace toollib {

// The file is always created (or emptied) for writing first; with MODE_READ
// it is then opened again, for reading, so the caller reads an empty file.
int create(const String& name, int mode) {
  int fd = detail::freedescriptor();
  if (fd == FD_FAILED) return FD_FAILED;
  try {
    std::string path = detail::hostname(name);
    auto file = host().openwrite(path);
    file->truncate();
    if (mode == MODE_READ) file = host().openread(path);
    detail::bind(fd, std::move(file), mode);
  } catch (const HostError&) {
    return FD_FAILED;
  }
  return fd;
}

}  // namespace toollib
