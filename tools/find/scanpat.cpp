#include "library/utils.h"
#include "tools/find/pattern.h"

namespace findtool {

namespace {

// The kinds a '*' may not follow.
bool unrepeatable(Char kind) {
  return kind == PAT_AT_END || kind == PAT_AT_START || kind == PAT_REPEAT;
}

}  // namespace

int scanpat(const String& arg, int start, Char delim, String& pat) {
  using toollib::addstr;
  int j = 1;  // next free entry
  int i = start;
  int lastj = 1;  // first entry of the previous element
  bool failed = false;
  while (arg[i] != delim && arg[i] != toollib::STRING_END && !failed) {
    int lj = j;
    if (arg[i] == '?') {
      addstr(PAT_WILDCARD, pat, j, PAT_CAPACITY);
    } else if (arg[i] == '%' && i == start) {
      addstr(PAT_AT_START, pat, j, PAT_CAPACITY);
    } else if (arg[i] == '$' && arg[i + 1] == delim) {
      addstr(PAT_AT_END, pat, j, PAT_CAPACITY);
    } else if (arg[i] == '[') {
      failed = !buildset(arg, i, pat, j);
    } else if (arg[i] == '*' && i > start) {
      lj = lastj;
      if (unrepeatable(pat[lastj]))
        failed = true;
      else
        insrepeat(pat, j, lastj);
    } else {
      addstr(PAT_LITERAL, pat, j, PAT_CAPACITY);
      addstr(toollib::esc(arg, i), pat, j, PAT_CAPACITY);
    }
    lastj = lj;
    // A code that has used up every entry has no room for its end marker:
    // stopping here keeps every later step inside the array.
    if (j > PAT_CAPACITY) failed = true;
    if (!failed) ++i;
  }
  if (arg[i] != delim || failed) return 0;
  if (!addstr(toollib::STRING_END, pat, j, PAT_CAPACITY)) return 0;
  return i;
}

}  // namespace findtool
