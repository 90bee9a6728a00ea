#include "library/files.h"

#include "library/streams.h"

namespace toollib {

int mustcreate(const String& name, int mode) {
  int fd = create(name, mode);
  if (fd == FD_FAILED) {
    putstr(name, FD_STDERR);
    error(MSG_CANNOT_CREATE);
  }
  return fd;
}

}  // namespace toollib
