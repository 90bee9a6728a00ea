#include "library/utils.h"
#include "tools/find/pattern.h"

namespace findtool {

bool buildset(const String& arg, int& i, String& pat, int& j) {
  ++i;
  if (arg[i] == '^') {
    toollib::addstr(PAT_NOT_SET, pat, j, PAT_CAPACITY);
    ++i;
  } else {
    toollib::addstr(PAT_SET, pat, j, PAT_CAPACITY);
  }
  int countpos = j;
  toollib::addstr(0, pat, j, PAT_CAPACITY);
  fillset(']', arg, i, pat, j, PAT_CAPACITY);
  // A full code has no entry for the count; the pattern is illegal then.
  if (countpos <= PAT_CAPACITY) pat[countpos] = static_cast<Char>(j - countpos - 1);
  return arg[i] == ']';
}

}  // namespace findtool
