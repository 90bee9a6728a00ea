// termtally: counts the words of standard input. A word is a maximal run of
// characters other than blank, tab and line end.
#include <algorithm>
#include <cstdint>
#include <span>

#include "library/streams.h"
#include "library/utils.h"

namespace {

// Every byte of a run stands for the character getc would give, and only
// blank, tab and line end matter here.
constexpr bool separator(unsigned char b) { return b == ' ' || b == toollib::LINE_END || b == '\t'; }

// The words that begin in bytes 1..n-1 of p: the bytes that are no separator
// and follow one (a separator, true, before a false: ">" where "&&" would
// branch). They are counted LANES bytes side by side in byte-wide lane
// counters, emptied before they can overflow, so that the compiler turns the
// inner loop into compares and a subtract per vector.
std::int64_t wordstarts(const unsigned char* p, std::size_t n) {
  constexpr std::size_t LANES = 32;
  constexpr std::size_t ROUNDS = 255;  // the most a lane counter holds
  std::int64_t count = 0;
  const unsigned char* q = p + 1;  // q[-1] is the byte before q[0]
  std::size_t left = n - 1;
  while (left >= LANES) {
    std::size_t rounds = std::min(left / LANES, ROUNDS);
    std::uint8_t lane[LANES] = {};
    for (std::size_t r = 0; r < rounds; ++r, q += LANES)
      for (std::size_t k = 0; k < LANES; ++k)
        lane[k] = static_cast<std::uint8_t>(lane[k] + (separator(q[k - 1]) > separator(q[k])));
    for (std::uint8_t v : lane) count += v;
    left -= rounds * LANES;
  }
  for (; left > 0; --left, ++q) count += separator(q[-1]) > separator(q[0]);
  return count;
}

void termtally() {
  std::int64_t count = 0;
  bool inside = false;  // the last character seen belongs to a word
  for (auto run = toollib::getrun(toollib::FD_STDIN); !run.empty();
       run = toollib::getrun(toollib::FD_STDIN)) {
    count += !inside && !separator(run.front());
    count += wordstarts(run.data(), run.size());
    inside = !separator(run.back());
  }
  toollib::putdec(count, 1);
  toollib::putc(toollib::LINE_END);
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, termtally); }
