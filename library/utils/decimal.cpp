#include "library/utils.h"

namespace toollib {

// The digits are made last first in a buffer of their own.
std::size_t decimal(std::int64_t n, int w, char* out) {
  char digits[20];  // the most a 64-bit magnitude has
  // The magnitude in unsigned arithmetic, so the most negative value works too.
  std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  char* p = out;
  for (int k = len + (n < 0 ? 1 : 0); k < w; ++k) *p++ = ' ';
  if (n < 0) *p++ = '-';
  while (len > 0) *p++ = digits[--len];
  return static_cast<std::size_t>(p - out);
}

}  // namespace toollib
