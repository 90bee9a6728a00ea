#include <algorithm>
#include <cstring>

#include "library/streams.h"

namespace toollib {

// Bytes go into the block in pieces as large as its free room; a descriptor
// that hands its output over line by line takes them one at a time.
void putrun(std::span<const unsigned char> run, int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX) return;
  detail::Descriptor& d = detail::fdtable[fd];
  if (d.mode != MODE_WRITE) return;
  if (d.linewise) {
    for (unsigned char b : run) putcf(b, fd);
    return;
  }
  while (!run.empty()) {
    if (d.wcur == d.wend) detail::drain(d);
    std::size_t n = std::min(run.size(), static_cast<std::size_t>(d.wend - d.wcur));
    std::memcpy(d.wcur, run.data(), n);
    d.wcur += n;
    run = run.subspan(n);
  }
}

}  // namespace toollib
