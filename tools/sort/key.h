// The key of a line and its comparisons: the inner loop of both the run
// sort and the merge, so all of it is inline.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "library/text.h"

namespace sorttool {

// The key: the characters at startpos..endpos of a line, from 1.
struct Key {
  std::size_t startpos = 1;
  std::size_t endpos = 100;
};

namespace detail {

// The index of the first byte where a and b differ, both at least n long,
// or n when they agree: eight bytes at a time, the differing byte found from
// the lowest set bit of their difference (bytes load little-end first).
inline std::size_t mismatch(const char* a, const char* b, std::size_t n) {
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

// The eight bytes at p as a number, the first byte highest: one load, its
// bytes swapped where they load little-end first (the shifts are what
// compilers turn into one instruction); a big-end load is that already.
inline std::uint64_t highfirst(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::little) {
    x = x >> 32 | x << 32;
    x = (x & 0xFFFF0000FFFF0000) >> 16 | (x & 0x0000FFFF0000FFFF) << 16;
    x = (x & 0xFF00FF00FF00FF00) >> 8 | (x & 0x00FF00FF00FF00FF) << 8;
  }
  return x;
}

inline int code(char b) {
  auto u = static_cast<unsigned char>(b);
  return u == 0 ? toollib::NUL_MARK : u;
}

inline std::string_view keyof(Key key, std::string_view line) {
  std::size_t first = key.startpos - 1;
  if (first >= line.size()) return {};
  return line.substr(first, key.endpos - first);
}

}  // namespace detail

// -1 when p's key sorts first, +1 when q's does, 0 when the keys are equal.
// A key is the characters at startpos..endpos of a line (with its "\n"), cut
// short where the line ends; the first differing character decides, a NUL
// byte counting as NUL_MARK, and a key that ends first sorts first. Inline:
// it is the inner loop of both the run sort and the merge.
inline int keycmp(Key key, std::string_view p, std::string_view q) {
  std::string_view a = detail::keyof(key, p);
  std::string_view b = detail::keyof(key, q);
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = detail::mismatch(a.data(), b.data(), n);
  if (i < n) return detail::code(a[i]) < detail::code(b[i]) ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The first eight cells of line's key as a number whose order the keys
// follow: where two prefixes differ, keycmp orders the keys as they do. Each
// byte stands for itself and the room past the key's end is zero, so a key
// that ends first sorts first; a NUL byte, which sorts after every other,
// and all the cells past it are 0xFF. Equal prefixes decide nothing.
inline std::uint64_t keyprefix(Key key, std::string_view line) {
  constexpr std::uint64_t ONES = 0x0101010101010101;
  std::string_view k = detail::keyof(key, line);
  if (k.size() >= 8) {
    // Eight bytes, first byte highest; kept unless one of them is NUL.
    std::uint64_t word = detail::highfirst(k.data());
    if (((word - ONES) & ~word & (ONES << 7)) == 0) return word;
  }
  std::size_t n = k.size() < 8 ? k.size() : 8;
  std::uint64_t prefix = 0;
  std::size_t i = 0;
  for (; i < n && k[i] != '\0'; ++i) prefix |= std::uint64_t{static_cast<unsigned char>(k[i])} << (56 - 8 * i);
  if (i < n) prefix |= ~std::uint64_t{0} >> (8 * i);
  return prefix;
}

// A line with its key's prefix, which decides most comparisons without
// reaching the line's bytes: what the run sort permutes and what the merge
// keeps of each source's current line.
struct Keyed {
  std::string_view line;
  std::uint64_t prefix = 0;  // keyprefix of line
};

// keycmp of the lines, decided by their prefixes where they differ.
inline int keycmp(Key key, const Keyed& a, const Keyed& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  return keycmp(key, a.line, b.line);
}

}  // namespace sorttool
