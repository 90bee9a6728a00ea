#include "library/streams.h"

namespace toollib {

// At most maxsize - 1 characters are stored; a complete line keeps its
// LINE_END, a longer one comes back in pieces over several calls.
bool getline(String& s, int fd, int maxsize) {
  int i = 1;
  Char c;
  do {
    getcf(c, fd);
    s[i] = c;
    ++i;
  } while (c != EOF_MARK && c != LINE_END && i < maxsize);
  if (c == EOF_MARK) --i;
  s[i] = STRING_END;
  return c != EOF_MARK;
}

}  // namespace toollib
