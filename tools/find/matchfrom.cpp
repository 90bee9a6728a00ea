#include "tools/find/match.h"

namespace findtool {

// A repeated element takes its longest run first and gives it back one
// character at a time until the rest of the code matches; every attempt runs
// the whole search of the rest, later repeats included.
std::size_t matchfrom(const Line& lin, std::size_t from, const String& pat, int j) {
  while (pat[j] != toollib::STRING_END) {
    if (pat[j] == PAT_REPEAT) {
      j += patsize(pat, j);
      std::size_t i = from;
      while (lin[i] != toollib::STRING_END && omatch(lin, i, pat, j)) {
      }
      int rest = j + patsize(pat, j);
      for (std::size_t p = i;; --p) {
        std::size_t r = matchfrom(lin, p, pat, rest);
        if (r > 0 || p == from) return r;
      }
    }
    if (!omatch(lin, from, pat, j)) return 0;
    j += patsize(pat, j);
  }
  return from;
}

}  // namespace findtool
