#include "library/utils.h"
#include "tools/find/pattern.h"

namespace findtool {

// Shifts the element at lastj, and what follows it, up by one entry and puts
// PAT_REPEAT in front of it.
void insrepeat(String& pat, int& j, int lastj) {
  for (int k = j - 1; k >= lastj; --k) {
    int to = k + 1;
    toollib::addstr(pat[k], pat, to, PAT_CAPACITY);
  }
  ++j;
  pat[lastj] = PAT_REPEAT;
}

}  // namespace findtool
