#include <cstring>

#include "library/streams.h"

namespace toollib {

// Taken from the block with memchr, as getlongline does, but kept as bytes.
bool getlinebytes(std::string& buf, int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX) return false;
  detail::Descriptor& d = detail::fdtable[fd];
  while (d.rcur != d.rend || detail::fill(fd)) {
    std::size_t left = static_cast<std::size_t>(d.rend - d.rcur);
    auto nl = static_cast<const unsigned char*>(std::memchr(d.rcur, '\n', left));
    const unsigned char* stop = nl != nullptr ? nl + 1 : d.rend;
    buf.append(reinterpret_cast<const char*>(d.rcur), static_cast<std::size_t>(stop - d.rcur));
    d.rcur = stop;
    if (nl != nullptr) return true;
  }
  return false;
}

}  // namespace toollib
