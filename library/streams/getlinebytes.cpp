#include "library/streams.h"

namespace toollib {

// As getlongline, but the line is kept as bytes and added to buf.
bool getlinebytes(std::string& buf, int fd) {
  return detail::takeline(fd, [&buf](const unsigned char* first, const unsigned char* last) {
    buf.append(reinterpret_cast<const char*>(first), static_cast<std::size_t>(last - first));
  });
}

}  // namespace toollib
