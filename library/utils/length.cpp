/*
 * Counts characters from index 1, stopping at STRING_END or STRING_CAPACITY.
 */
#include "library/utils.h"

namespace toollib {

int length(const String& s) {
  int n = 0;
  while (n < STRING_CAPACITY && s[n + 1] != STRING_END) ++n;
  return n;
}

}  // namespace toollib
