#include "library/utils.h"

namespace toollib {

namespace {

// The digits of a magnitude, most significant first.
int digits(std::uint64_t n, String& s, int i) {
  if (n >= 10) i = digits(n / 10, s, i);
  s[i] = static_cast<Char>('0' + n % 10);
  s[i + 1] = STRING_END;
  return i + 1;
}

}  // namespace

int itoc(std::int64_t n, String& s, int i) {
  if (n < 0) {
    s[i] = '-';
    // The magnitude in unsigned arithmetic, so the most negative value works too.
    return digits(0 - static_cast<std::uint64_t>(n), s, i + 1);
  }
  return digits(static_cast<std::uint64_t>(n), s, i);
}

}  // namespace toollib
