/*
 * Hands out the cursor's run, or an empty one without a reader.
 */
#include "library/streams.h"

namespace toollib {

std::span<const unsigned char> getrun(int fd) {
  detail::Descriptor* d = detail::reader(fd);
  return d != nullptr ? d->in.run(*d) : std::span<const unsigned char>();
}

}  // namespace toollib
