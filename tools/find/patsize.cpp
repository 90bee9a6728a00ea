/*
 * Measures one element, so that callers can step through the code.
 */
#include "library/streams.h"
#include "tools/find/match.h"

namespace findtool {

int patsize(const String& pat, int n) {
  switch (pat[n]) {
    case PAT_LITERAL:
      return 2;
    case PAT_AT_START:
    case PAT_AT_END:
    case PAT_WILDCARD:
    // The element after it is not included; callers measure that separately.
    case PAT_REPEAT:
      return 1;
    case PAT_SET:
    case PAT_NOT_SET:
      // Kind, count and members: [abc] has count 3 and takes 5 entries.
      return pat[n + 1] + 2;
    default:
      toollib::error("in patsize: can't happen");
  }
}

}  // namespace findtool
