/*
 * Hands out all unread bytes at once, filling first if there are none; empty means nothing could
 * be read.
 */
#include "library/streams.h"

namespace toollib {

std::span<const unsigned char> getrun(int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX) return {};
  detail::Descriptor& d = detail::fdtable[fd];
  if (d.rcur == d.rend && !detail::fill(fd)) return {};
  std::span<const unsigned char> run(d.rcur, d.rend);
  d.rcur = d.rend;
  return run;
}

}  // namespace toollib
