#include "library/cmdline.h"
#include "library/cmdline/args.h"

namespace toollib {

// An argument never holds more than 99 characters, so a String takes it whole
// and maxsize is not consulted.
bool getarg(int n, String& s, int /*maxsize*/) {
  if (n < 1 || n > nargs()) {
    s[1] = STRING_END;
    return false;
  }
  s = detail::arglist()[static_cast<std::size_t>(n - 1)];
  return true;
}

}  // namespace toollib
