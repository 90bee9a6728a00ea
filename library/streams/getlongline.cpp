#include "library/streams.h"

namespace toollib {

// The whole next line, however long, with its LINE_END; false at the end of
// input.
bool getlongline(Line& s, int fd) {
  s.clear();
  return detail::takeline(fd, [&s](std::span<const unsigned char> piece) {
    s.append(piece.data(), piece.data() + piece.size());
  });
}

}  // namespace toollib
