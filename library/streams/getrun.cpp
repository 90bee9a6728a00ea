#include "library/streams.h"

namespace toollib {

std::span<const unsigned char> getrun(int fd) {
  static constexpr unsigned char line_end[] = {'\n'};
  if (static_cast<unsigned>(fd) > FD_MAX) return {};
  detail::Descriptor& d = detail::fdtable[fd];
  if (d.rcur == d.rend) {
    Char c = detail::refill(fd);
    if (c == EOF_MARK) return {};
    if (d.rcur == nullptr) return line_end;  // the supplied LINE_END
    --d.rcur;                                // refill handed out the block's first byte
  }
  std::span<const unsigned char> run(d.rcur, d.rend);
  d.rcur = d.rend;
  return run;
}

}  // namespace toollib
