/*
 * Scans the members from last to first; a count of 0 matches nothing.
 */
#include "tools/find/match.h"

namespace findtool {

bool inset(Char c, const String& pat, int n) {
  for (int k = n + pat[n]; k > n; --k)
    if (c == pat[k]) return true;
  return false;
}

}  // namespace findtool
