// ixlay: the last stage of a permuted index. Each input line, normally a
// sorted rotation from rotix, is turned back into the line it came from and
// laid out on a ring of 79 columns so that the index word begins in column 41:
// the text after the first ROT_MARK (what preceded the word) ends in column
// 39, and the text before it (the word and the rest of its line) runs from
// column 41. Text that does not fit on its side wraps round to the other end
// of the ring, later characters replacing earlier ones. A line of any length
// is laid out whole; a line without ROT_MARK ends in column 39.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>

#include "library/streams.h"
#include "tools/permindex/rotmark.h"

namespace {

using permindex::ROT_MARK;

constexpr std::ptrdiff_t WIDTH = 79;       // columns of the ring
constexpr std::ptrdiff_t RIGHT_END = 39;   // where the text after the marker ends
constexpr std::ptrdiff_t LEFT_START = 41;  // where the index word begins

// Columns 1..79, then room for the line end, so that a laid-out line goes out
// as one run.
using Ring = std::array<unsigned char, WIDTH + 1>;

// The column n places after column 1 round the ring, n of any sign.
std::ptrdiff_t column(std::ptrdiff_t n) { return (n % WIDTH + WIDTH) % WIDTH + 1; }

// Copies at most WIDTH bytes onto the ring from column p on, column 79
// followed by column 1. Returns the rightmost column written, 0 for none.
std::ptrdiff_t place(Ring& ring, std::ptrdiff_t p, std::span<const unsigned char> run) {
  std::ptrdiff_t reach = 0;
  while (!run.empty()) {
    std::size_t n = std::min(run.size(), static_cast<std::size_t>(WIDTH - p + 1));
    // A library copy: GCC expands a memcpy this short into a string
    // instruction that is slow to start, and there are two per line.
    std::copy_n(run.data(), n, ring.data() + (p - 1));
    reach = std::max(reach, p + static_cast<std::ptrdiff_t>(n) - 1);
    run = run.subspan(n);
    p = 1;
  }
  return reach;
}

// The text after the marker goes right to left from column 39, so its first
// character lands length - 1 columns left of there. Placed one by one, the
// characters nearest the marker come last and win where the ring overlaps:
// only the first WIDTH of them show.
std::ptrdiff_t placeright(Ring& ring, std::span<const unsigned char> after) {
  std::ptrdiff_t start = column(RIGHT_END - static_cast<std::ptrdiff_t>(after.size()));
  return place(ring, start, after.first(std::min(after.size(), static_cast<std::size_t>(WIDTH))));
}

// The text before the marker goes left to right from column 41; where the
// ring overlaps the later characters win, so only the last WIDTH show.
std::ptrdiff_t placeleft(Ring& ring, std::span<const unsigned char> before) {
  std::size_t hidden = before.size() - std::min(before.size(), static_cast<std::size_t>(WIDTH));
  return place(ring, column(LEFT_START - 1 + static_cast<std::ptrdiff_t>(hidden)),
               before.subspan(hidden));
}

// Lays out one line, given without its line end, and writes it without
// trailing blanks. The text after the marker is placed first, so where the
// two parts meet the text before the marker stays. Only the blanks left of
// the rightmost column written need a look.
void layout(std::span<const unsigned char> text) {
  Ring ring;
  ring.fill(' ');
  const void* mark = std::memchr(text.data(), ROT_MARK, text.size());
  std::ptrdiff_t reach = 0;
  if (mark == nullptr) {
    reach = placeright(ring, text);
  } else {
    auto f = static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - text.data());
    reach = placeright(ring, text.subspan(f + 1));
    reach = std::max(reach, placeleft(ring, text.first(f)));
  }
  auto last = static_cast<std::size_t>(reach);
  while (last >= 1 && ring[last - 1] == ' ') --last;
  ring[last] = toollib::LINE_END;
  toollib::putrun(std::span(ring.data(), last + 1), toollib::FD_STDOUT);
}

void ixlay() {
  for (auto line = toollib::getlinerun(toollib::FD_STDIN); !line.empty();
       line = toollib::getlinerun(toollib::FD_STDIN))
    layout(line.first(line.size() - 1));
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, ixlay); }
