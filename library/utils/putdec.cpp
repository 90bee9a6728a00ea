#include "library/streams.h"
#include "library/utils.h"

namespace toollib {

// Through a buffer rather than itoc and a String: find writes a number
// before every line it prints.
void putdec(std::int64_t n, int w) {
  char buf[DECIMAL_ROOM];
  std::size_t len = decimal(n, 0, buf);
  for (auto k = static_cast<int>(len); k < w; ++k) putc(' ');
  putrun({reinterpret_cast<const unsigned char*>(buf), len}, FD_STDOUT);
}

}  // namespace toollib
