#include <cstdint>
#include <cstring>

#include "tools/find/match.h"

namespace findtool {

namespace {

constexpr std::size_t BLOCK = 64;  // positions tested at a time
constexpr std::size_t WORD = sizeof(std::uint64_t);

}  // namespace

// Candidates are the positions that hold the string's first byte and, at the
// right distance, its last: two bytes rule out nearly every other position
// of a text, where the first alone would stop at every common letter. A
// block of positions gets one flag byte each in a loop the compiler turns
// into two compares and an and per vector; the flags are then read eight at
// a time as words, and only the words that hold a candidate are looked at.
const unsigned char* findliteral(const unsigned char* first, const unsigned char* last,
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
    unsigned char flag[BLOCK];
    for (std::size_t k = 0; k < BLOCK; ++k)
      flag[k] = static_cast<unsigned char>((p[k] == head) & (p[k + span] == tail));
    std::uint64_t word[BLOCK / WORD];
    std::memcpy(word, flag, BLOCK);
    std::uint64_t any = 0;
    for (std::uint64_t w : word) any |= w;
    if (any == 0) continue;
    for (std::size_t w = 0; w < BLOCK / WORD; ++w) {
      if (word[w] == 0) continue;
      for (std::size_t k = w * WORD; k < (w + 1) * WORD; ++k)
        if (flag[k] != 0 && rest(p + k)) return p + k;
    }
  }
  for (; static_cast<std::size_t>(last - p) >= n; ++p)
    if (p[0] == head && rest(p)) return p;
  return last;
}

}  // namespace findtool
