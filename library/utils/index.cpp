/*
 * Scans from cell 1 up to STRING_END, so looking for STRING_END itself gives 0.
 */
#include "library/utils.h"

namespace toollib {

int index(const String& s, Char c) {
  for (int i = 1; i <= STRING_CAPACITY && s[i] != STRING_END; ++i)
    if (s[i] == c) return i;
  return 0;
}

}  // namespace toollib
