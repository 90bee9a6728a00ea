/*
 * Parses a position, consuming every digit even after the value stops fitting.
 */
#include <limits>

#include "library/utils.h"

namespace toollib {

std::optional<std::size_t> ctopos(const String& s, int& i) {
  while (s[i] == ' ' || s[i] == '\t') ++i;
  bool negative = s[i] == '-';
  if (s[i] == '+' || s[i] == '-') ++i;
  constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
  std::size_t n = 0;
  bool fits = true;
  for (; isdigit(s[i]); ++i) {
    auto digit = static_cast<std::size_t>(s[i] - '0');
    // Checks before multiplying: were most 255, digit 6 would allow n up to 24, so 256 is refused.
    if (n > (most - digit) / 10) fits = false;
    n = 10 * n + digit;
  }
  // "-0" is accepted as 0.
  if (!fits || (negative && n != 0)) return std::nullopt;
  return n;
}

}  // namespace toollib
