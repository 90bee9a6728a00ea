#include <algorithm>

#include "library/utils.h"

namespace toollib {

// The bytes are counted LANES side by side in byte-wide lane counters,
// emptied before they can overflow, so that the compiler turns the inner loop
// into a compare and a subtract per vector; the bytes AHEAD are asked for
// meanwhile.
TOOLLIB_VECTORIZED std::int64_t lineends(std::span<const unsigned char> run) {
  constexpr std::size_t LANES = 64;
  constexpr std::size_t ROUNDS = 255;  // the most a lane counter holds
  constexpr std::size_t AHEAD = 4096;
  const unsigned char* p = run.data();
  std::size_t n = run.size();
  std::int64_t count = 0;
  while (n >= LANES) {
    std::size_t rounds = std::min(n / LANES, ROUNDS);
    std::uint8_t lane[LANES] = {};
    for (std::size_t r = 0; r < rounds; ++r, p += LANES) {
      prefetch(p + AHEAD);
      for (std::size_t k = 0; k < LANES; ++k)
        lane[k] = static_cast<std::uint8_t>(lane[k] + (p[k] == LINE_END));
    }
    for (std::uint8_t v : lane) count += v;
    n -= rounds * LANES;
  }
  return count + std::count(p, p + n, LINE_END);
}

}  // namespace toollib
