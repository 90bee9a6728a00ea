#include "library/streams.h"
#include "library/utils.h"

namespace toollib {

// The digits are made in a buffer of their own, last first, rather than
// through itoc and a String: find writes a number before every line it
// prints.
void putdec(std::int64_t n, int w) {
  char digits[20];  // the most a 64-bit magnitude has
  // The magnitude in unsigned arithmetic, so the most negative value works too.
  std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  for (int k = len + (n < 0 ? 1 : 0); k < w; ++k) putc(' ');
  if (n < 0) putc('-');
  while (len > 0) putc(digits[--len]);
}

}  // namespace toollib
