#include <algorithm>

#include "library/utils.h"

namespace toollib {

namespace {

// The bytes are counted LANES side by side in byte-wide lane counters,
// emptied before they can overflow, so that the compiler turns the inner loop
// into a compare and a subtract per vector; the bytes AHEAD are asked for
// meanwhile. Each instance is this body built for its processors.
[[gnu::always_inline]] inline std::int64_t countends(std::span<const unsigned char> run) {
  constexpr std::size_t LANES = 64;
  constexpr std::size_t ROUNDS = 255;  // the most a lane counter holds
  constexpr std::size_t AHEAD = 4096;
  const unsigned char* p = run.data();
  const unsigned char* const last = p + run.size();
  std::size_t n = run.size();
  std::int64_t count = 0;
  while (n >= LANES) {
    std::size_t rounds = std::min(n / LANES, ROUNDS);
    std::uint8_t lane[LANES] = {};
    for (std::size_t r = 0; r < rounds; ++r, p += LANES) {
      prefetch(p, AHEAD, last);
      for (std::size_t k = 0; k < LANES; ++k)
        lane[k] = static_cast<std::uint8_t>(lane[k] + (p[k] == LINE_END));
    }
    for (std::uint8_t v : lane) count += v;
    n -= rounds * LANES;
  }
  return count + std::count(p, last, LINE_END);
}

}  // namespace

std::int64_t lineends_portable(std::span<const unsigned char> run) { return countends(run); }

#if TOOLLIB_VECTORIZED
TOOLLIB_AVX2 std::int64_t lineends_avx2(std::span<const unsigned char> run) { return countends(run); }
#endif

std::int64_t lineends(std::span<const unsigned char> run) {
#if TOOLLIB_VECTORIZED
  if (hasavx2()) return lineends_avx2(run);
#endif
  return lineends_portable(run);
}

}  // namespace toollib
