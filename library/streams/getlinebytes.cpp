#include "library/streams.h"

namespace toollib {

// As getlongline, but the line is kept as bytes and added to buf.
bool getlinebytes(std::string& buf, int fd) {
  return detail::takeline(fd, [&buf](std::span<const unsigned char> piece) {
    buf.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
}

bool getlinesbytes(std::string& buf, int fd, const std::function<bool(std::size_t)>& more) {
  detail::Descriptor* d = detail::reader(fd);
  return d != nullptr && d->in.appendlines(*d, buf, more);
}

}  // namespace toollib
