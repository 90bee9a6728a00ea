#include <bit>
#include <cstdint>
#include <cstring>

#include "library/utils.h"
#include "tools/find/match.h"

namespace findtool {

namespace {

constexpr std::size_t BLOCK = 32;  // positions tested at a time
constexpr std::size_t WORD = sizeof(std::uint64_t);

// The place of the first flagged byte of a non-zero word of flag bytes.
std::size_t firstflag(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::size_t>(std::countr_zero(word)) / 8;
  else
    return static_cast<std::size_t>(std::countl_zero(word)) / 8;
}

// A block of positions gets a flag byte each, all ones for one of the bytes,
// in a loop the compiler turns into four compares and their ors per vector,
// with no branch. The flags are then looked at eight at a time as words,
// and the first flagged one is found from its word's bits. Each instance is
// this body built for its processors.
[[gnu::always_inline]] inline const unsigned char* anyof(const unsigned char* first,
                                                         const unsigned char* last,
                                                         const AnyOf& bytes) {
  const unsigned char a = bytes[0], b = bytes[1], c = bytes[2], d = bytes[3];
  auto in = [&](unsigned char x) { return x == a || x == b || x == c || x == d; };
  const unsigned char* p = first;
  for (; static_cast<std::size_t>(last - p) >= BLOCK; p += BLOCK) {
    unsigned char flag[BLOCK];
    for (std::size_t k = 0; k < BLOCK; ++k) {
      unsigned char x = p[k];
      flag[k] = static_cast<unsigned char>((x == a ? 0xFF : 0) | (x == b ? 0xFF : 0) |
                                           (x == c ? 0xFF : 0) | (x == d ? 0xFF : 0));
    }
    for (std::size_t k = 0; k < BLOCK; k += WORD) {
      std::uint64_t word;
      std::memcpy(&word, flag + k, WORD);
      if (word != 0) return p + k + firstflag(word);
    }
  }
  while (p != last && !in(*p)) ++p;
  return p;
}

}  // namespace

const unsigned char* findany_portable(const unsigned char* first, const unsigned char* last,
                                      const AnyOf& bytes) {
  return anyof(first, last, bytes);
}

#if TOOLLIB_VECTORIZED
TOOLLIB_AVX2 const unsigned char* findany_avx2(const unsigned char* first,
                                               const unsigned char* last, const AnyOf& bytes) {
  return anyof(first, last, bytes);
}
#endif

const unsigned char* findany(const unsigned char* first, const unsigned char* last,
                             const AnyOf& bytes) {
#if TOOLLIB_VECTORIZED
  if (toollib::hasavx2()) return findany_avx2(first, last, bytes);
#endif
  return findany_portable(first, last, bytes);
}

}  // namespace findtool
