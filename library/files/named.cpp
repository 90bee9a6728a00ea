#include "library/files/named.h"

#include "library/files.h"
#include "library/streams.h"

namespace toollib::detail {

std::string hostname(const String& name) {
  std::string text = name.bytes();
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int freedescriptor() {
  for (int fd = FD_FIRST_NAMED; fd <= FD_MAX; ++fd)
    if (fdtable[fd].mode == MODE_FREE) return fd;
  return FD_FAILED;
}

}  // namespace toollib::detail
