#include "library/files.h"

#include "library/files/named.h"
#include "library/host.h"
#include "library/streams.h"

namespace toollib {

// A host failure is the ordinary "cannot open" here: it becomes FD_FAILED
// and the descriptor stays free.
int open(const String& name, int mode) {
  int fd = detail::freedescriptor();
  if (fd == FD_FAILED) return FD_FAILED;
  try {
    std::string path = detail::hostname(name);
    if (mode == MODE_READ) {
      detail::bind(fd, host().openread(path), mode);
    } else {
      auto file = host().openwrite(path);
      file->truncate();
      detail::bind(fd, std::move(file), mode);
    }
  } catch (const HostError&) {
    return FD_FAILED;
  }
  return fd;
}

}  // namespace toollib
