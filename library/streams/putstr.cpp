/*
 * Writes characters up to STRING_END, stopping after STRING_CAPACITY cells if none is found.
 */
#include "library/streams.h"

namespace toollib {

void putstr(const String& s, int fd) {
  for (int i = 1; i <= STRING_CAPACITY && s[i] != STRING_END; ++i) putcf(s[i], fd);
}

}  // namespace toollib
