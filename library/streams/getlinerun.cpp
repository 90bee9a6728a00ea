/*
 * Both calls pass the descriptor to its own cursor as the source of blocks; one not open for
 * reading gives an empty run.
 */
#include "library/streams.h"

namespace toollib {

std::span<const unsigned char> getlinerun(int fd) {
  detail::Descriptor* d = detail::reader(fd);
  return d != nullptr ? d->in.line(*d) : std::span<const unsigned char>();
}

std::span<const unsigned char> getlinesrun(int fd) {
  detail::Descriptor* d = detail::reader(fd);
  return d != nullptr ? d->in.lines(*d) : std::span<const unsigned char>();
}

}  // namespace toollib
