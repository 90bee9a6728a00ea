#include "library/streams.h"

namespace toollib {

// As getlongline, but the line is kept as bytes and added to buf.
bool getlinebytes(std::string& buf, int fd) {
  return detail::takeline(fd, [&buf](std::span<const unsigned char> piece) {
    buf.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
}

}  // namespace toollib
