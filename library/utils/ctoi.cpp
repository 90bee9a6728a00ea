#include "library/utils.h"

namespace toollib {

int ctoi(const String& s, int& i) {
  while (s[i] == ' ' || s[i] == '\t') ++i;
  bool negative = s[i] == '-';
  if (s[i] == '+' || s[i] == '-') ++i;
  // Unsigned arithmetic wraps without overflow; the result is its low 16 bits.
  std::uint16_t n = 0;
  for (; isdigit(s[i]); ++i) n = static_cast<std::uint16_t>(10 * n + static_cast<unsigned>(s[i] - '0'));
  if (negative) n = static_cast<std::uint16_t>(-n);
  return static_cast<std::int16_t>(n);
}

}  // namespace toollib
