#include <cstdint>
#include <cstring>

#include "library/utils.h"
#include "tools/find/match.h"

namespace findtool {

namespace {

constexpr std::size_t BLOCK = 64;  // positions tested at a time
constexpr std::size_t LANES = 16;  // positions a vector holds
constexpr std::size_t WORD = sizeof(std::uint64_t);
constexpr std::size_t AHEAD = 4096;  // bytes asked for ahead of the block under test

// Candidates are the positions that hold the string's first byte and, at the
// right distance, its last: two bytes rule out nearly every other position
// of a text, where the first alone would stop at every common letter. A
// block of positions gets a flag byte each, all ones for a candidate, and
// the flags are gathered in LANES lanes by or, in a loop the compiler turns
// into two compares, an and and an or per vector, with no branch. Only a
// block with a candidate is looked at again, its flags eight at a time as
// words, and only the words that hold one byte by byte. Each instance is this
// body built for its processors.
[[gnu::always_inline]] inline const unsigned char* literal(const unsigned char* first,
                                                           const unsigned char* last,
                                                           std::string_view s) {
  const std::size_t n = s.size();
  if (static_cast<std::size_t>(last - first) < n) return last;
  const auto head = static_cast<unsigned char>(s.front());
  if (n == 1) {
    auto hit = std::memchr(first, head, static_cast<std::size_t>(last - first));
    return hit != nullptr ? static_cast<const unsigned char*>(hit) : last;
  }
  const auto tail = static_cast<unsigned char>(s.back());
  const auto second = static_cast<unsigned char>(s[1]);
  const std::size_t span = n - 1;  // from the first byte to the last
  // The rest of a candidate; the second byte, tested first, rules out most.
  auto rest = [&](const unsigned char* p) {
    return p[1] == second && std::memcmp(p + 1, s.data() + 1, span) == 0;
  };
  const unsigned char* p = first;
  for (; static_cast<std::size_t>(last - p) >= BLOCK + span; p += BLOCK) {
    toollib::prefetch(p, AHEAD, last);
    unsigned char flag[BLOCK];
    unsigned char lane[LANES] = {};
    for (std::size_t k = 0; k < BLOCK; k += LANES)
      for (std::size_t j = 0; j < LANES; ++j) {
        unsigned char a = p[k + j] == head ? 0xFF : 0;
        unsigned char b = p[k + j + span] == tail ? 0xFF : 0;
        flag[k + j] = static_cast<unsigned char>(a & b);
        lane[j] |= flag[k + j];
      }
    std::uint64_t any[LANES / WORD];
    std::memcpy(any, lane, LANES);
    if ((any[0] | any[1]) == 0) continue;
    for (std::size_t k = 0; k < BLOCK; k += WORD) {
      std::uint64_t word;
      std::memcpy(&word, flag + k, WORD);
      if (word == 0) continue;
      for (std::size_t j = k; j < k + WORD; ++j)
        if (flag[j] != 0 && rest(p + j)) return p + j;
    }
  }
  for (; static_cast<std::size_t>(last - p) >= n; ++p)
    if (p[0] == head && rest(p)) return p;
  return last;
}

}  // namespace

const unsigned char* findliteral_portable(const unsigned char* first, const unsigned char* last,
                                          std::string_view s) {
  return literal(first, last, s);
}

#if TOOLLIB_VECTORIZED
TOOLLIB_AVX2 const unsigned char* findliteral_avx2(const unsigned char* first,
                                                   const unsigned char* last, std::string_view s) {
  return literal(first, last, s);
}
#endif

const unsigned char* findliteral(const unsigned char* first, const unsigned char* last,
                                 std::string_view s) {
#if TOOLLIB_VECTORIZED
  if (toollib::hasavx2()) return findliteral_avx2(first, last, s);
#endif
  return findliteral_portable(first, last, s);
}

}  // namespace findtool
