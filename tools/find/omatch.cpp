/*
 * Tests one character against one pattern element; the caller's position moves only on success.
 */
#include "library/streams.h"
#include "tools/find/match.h"

namespace findtool {

// At the STRING_END no element matches, not even an anchor.
bool omatch(const Line& lin, std::size_t& i, const String& pat, int j) {
  Char c = lin[i];
  if (c == toollib::STRING_END) return false;
  bool ok = false;
  std::size_t advance = 1;
  switch (pat[j]) {
    case PAT_LITERAL:
      ok = c == pat[j + 1];
      break;
    case PAT_AT_START:
      ok = i == 1;
      // An anchor uses up no character, so the next element is tested at the same i.
      advance = 0;
      break;
    case PAT_AT_END:
      ok = c == toollib::LINE_END;
      advance = 0;
      break;
    case PAT_WILDCARD:
      ok = c != toollib::LINE_END;
      break;
    case PAT_SET:
      ok = inset(c, pat, j + 1);
      break;
    case PAT_NOT_SET:
      // Without the LINE_END test, [^a] would take the line end as a non-member.
      ok = c != toollib::LINE_END && !inset(c, pat, j + 1);
      break;
    default:
      toollib::error("in omatch: can't happen");
  }
  if (ok) i += advance;
  return ok;
}

}  // namespace findtool
