#include "library/files.h"

#include "library/files/named.h"
#include "library/host.h"
#include "library/streams.h"

namespace toollib {

// Opening for writing is creating. A host failure is the ordinary "cannot
// open" here: it becomes FD_FAILED and the descriptor stays free.
int open(const String& name, int mode) {
  if (mode != MODE_READ) return create(name, mode);
  int fd = detail::freedescriptor();
  if (fd == FD_FAILED) return FD_FAILED;
  try {
    detail::bind(fd, host().openread(detail::hostname(name)), mode);
  } catch (const HostError&) {
    return FD_FAILED;
  }
  return fd;
}

}  // namespace toollib
