#include <cstring>

#include "library/streams.h"

namespace toollib {

// The whole next line, however long, with its LINE_END; false at the end of
// input. The line is taken from the block with memchr rather than character
// by character.
bool getlongline(Line& s, int fd) {
  s.clear();
  if (static_cast<unsigned>(fd) > FD_MAX) return false;
  detail::Descriptor& d = detail::fdtable[fd];
  while (d.rcur != d.rend || detail::fill(fd)) {
    std::size_t left = static_cast<std::size_t>(d.rend - d.rcur);
    auto nl = static_cast<const unsigned char*>(std::memchr(d.rcur, '\n', left));
    const unsigned char* stop = nl != nullptr ? nl + 1 : d.rend;
    s.append(d.rcur, stop);
    d.rcur = stop;
    if (nl != nullptr) return true;
  }
  return false;
}

}  // namespace toollib
