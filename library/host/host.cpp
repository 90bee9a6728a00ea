#include "library/host.h"

namespace toollib {

namespace {
Host* current = nullptr;
}

Host& host() { return *current; }

void usehost(Host& h) { current = &h; }

// A file is read with read() unless its host maps it.
std::optional<std::span<const unsigned char>> HostFile::mapnext(std::size_t) {
  return std::nullopt;
}

}  // namespace toollib
