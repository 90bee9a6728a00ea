#include "tools/find/match.h"

namespace findtool {

// The leftmost start position that succeeds decides; none is tried at the
// STRING_END.
bool matchline(const Line& lin, const String& pat) {
  for (std::size_t i = 1; lin[i] != toollib::STRING_END; ++i)
    if (matchfrom(lin, i, pat, 1) > 0) return true;
  return false;
}

}  // namespace findtool
