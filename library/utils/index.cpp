#include "library/utils.h"

#include <algorithm>

namespace toollib {

int index(const String& s, Char c) {
  for (int i = 1; i <= STRING_CAPACITY && s[i] != STRING_END; ++i)
    if (s[i] == c) return i;
  return 0;
}

std::size_t index(const Line& s, Char c) {
  std::span<const Char> text = s.text();
  auto at = std::find(text.begin(), text.end(), c);
  return at == text.end() ? 0 : static_cast<std::size_t>(at - text.begin()) + 1;
}

}  // namespace toollib
