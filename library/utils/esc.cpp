#include "library/utils.h"

namespace toollib {

// "@n" is a line end, "@t" a tab, "@" before any other character stands for
// that character; an "@" that ends the string stands for itself.
Char esc(const String& s, int& i) {
  if (s[i] != ESCAPE) return s[i];
  if (s[i + 1] == STRING_END) return ESCAPE;
  ++i;
  if (s[i] == 'n') return LINE_END;
  if (s[i] == 't') return '\t';
  return s[i];
}

}  // namespace toollib
