#include <cstring>

#include "library/streams.h"

namespace toollib {

// A line that lies in the block is handed out where it lies; only a line that
// goes on past the end of the block is gathered, in the descriptor's own
// buffer.
std::span<const unsigned char> getlinerun(int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX) return {};
  detail::Descriptor& d = detail::fdtable[fd];
  // Room grown for a line longer than two blocks is given back once the
  // line is gone, so memory follows the line in hand, not the longest seen.
  if (d.gathered.capacity() > 2 * d.blocksize) std::vector<unsigned char>().swap(d.gathered);
  if (d.rcur == d.rend && !detail::fill(fd)) return {};
  auto nl = static_cast<const unsigned char*>(
      std::memchr(d.rcur, '\n', static_cast<std::size_t>(d.rend - d.rcur)));
  if (nl != nullptr) {
    std::span<const unsigned char> line(d.rcur, nl + 1);
    d.rcur = nl + 1;
    return line;
  }
  d.gathered.clear();
  detail::takeline(fd, [&d](const unsigned char* first, const unsigned char* last) {
    d.gathered.insert(d.gathered.end(), first, last);
  });
  return d.gathered;
}

}  // namespace toollib
