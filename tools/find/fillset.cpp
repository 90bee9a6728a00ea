#include "library/utils.h"
#include "tools/find/pattern.h"

namespace findtool {

// A dash between two letters or digits in ascending order is a range; every
// other dash is a member. The neighbours are the characters as written, so
// the left end of a range is the one just appended as an ordinary member.
void fillset(Char delim, const String& src, int& i, String& dest, int& j, int maxsize) {
  using toollib::addstr;
  using toollib::isalphanum;
  while (src[i] != delim && src[i] != toollib::STRING_END) {
    if (src[i] == toollib::ESCAPE) {
      addstr(toollib::esc(src, i), dest, j, maxsize);
    } else if (src[i] != '-') {
      addstr(src[i], dest, j, maxsize);
    } else if (src[i + 1] == toollib::STRING_END) {
      addstr('-', dest, j, maxsize);
    } else if (isalphanum(src[i - 1]) && isalphanum(src[i + 1]) && src[i - 1] <= src[i + 1]) {
      for (Char c = static_cast<Char>(src[i - 1] + 1); c <= src[i + 1]; ++c)
        addstr(c, dest, j, maxsize);
      ++i;
    } else {
      addstr('-', dest, j, maxsize);
    }
    ++i;
  }
}

}  // namespace findtool
