/*
 * Keeps one unowned host pointer for all threads; usehost must run before host.
 */
#include "library/host.h"

namespace toollib {

namespace {
Host* current = nullptr;
}

Host& host() { return *current; }

void usehost(Host& h) { current = &h; }

bool unread(HostFile& file) {
  RegularFile* regular = file.regular();
  if (regular == nullptr) return false;
  FileExtent extent = regular->extent();
  // Strict: offset 10 of size 10 leaves nothing unread.
  return extent.offset < extent.size;
}

}  // namespace toollib
