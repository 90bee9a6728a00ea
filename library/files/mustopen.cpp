#include "library/files.h"

#include "library/streams.h"

namespace toollib {

int mustopen(const String& name, int mode) {
  int fd = open(name, mode);
  if (fd == FD_FAILED) {
    putstr(name, FD_STDERR);
    error(MSG_CANNOT_OPEN);
  }
  return fd;
}

}  // namespace toollib
