/*
 * Stores c and advances j; once j passes maxsize, nothing changes.
 */
#include "library/utils.h"

namespace toollib {

bool addstr(Char c, String& s, int& j, int maxsize) {
  if (j > maxsize) return false;
  s[j] = c;
  ++j;
  return true;
}

}  // namespace toollib
