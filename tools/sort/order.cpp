// The key comparison, the inner loop of both the run sort and the merge.
#include <bit>
#include <cstring>

#include "tools/sort/sort.h"

namespace sorttool {

KeyRange keyrange;

namespace {

constexpr int code(char b) {
  auto u = static_cast<unsigned char>(b);
  return u == 0 ? toollib::NUL_MARK : u;
}

std::string_view key(std::string_view line) {
  auto first = static_cast<std::size_t>(keyrange.startpos - 1);
  if (first >= line.size()) return {};
  return line.substr(first, static_cast<std::size_t>(keyrange.endpos - keyrange.startpos) + 1);
}

// The index of the first byte where a and b differ, both at least n long,
// or n when they agree: eight bytes at a time, the differing byte found from
// the lowest set bit of their difference (bytes load little-end first).
std::size_t mismatch(const char* a, const char* b, std::size_t n) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

int keycmp(std::string_view p, std::string_view q) {
  std::string_view a = key(p);
  std::string_view b = key(q);
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = mismatch(a.data(), b.data(), n);
  if (i < n) return code(a[i]) < code(b[i]) ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace sorttool
