/*
 * Turns Strings into host names, finds free descriptors and turns FD_FAILED into a stop.
 */
#include "library/files/named.h"

#include "library/files.h"
#include "library/streams.h"

namespace toollib::detail {

std::string hostname(const String& name) {
  std::string text = name.bytes();
  // For an all-blank name npos + 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int freedescriptor() {
  for (int fd = FD_FIRST_NAMED; fd <= FD_MAX; ++fd)
    if (fdtable[fd].mode == MODE_FREE) return fd;
  return FD_FAILED;
}

int orstop(int fd, const String& name, std::string_view message) {
  if (fd == FD_FAILED) {
    putstr(name, FD_STDERR);
    error(message);
  }
  return fd;
}

}  // namespace toollib::detail
