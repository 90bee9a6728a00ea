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
#include <span>

#include "library/streams.h"
#include "library/text.h"
#include "library/utils.h"
#include "tools/permindex/rotmark.h"

namespace {

using permindex::ROT_MARK;
using toollib::Char;
using toollib::Line;

constexpr std::ptrdiff_t WIDTH = 79;       // columns of the ring
constexpr std::ptrdiff_t RIGHT_END = 39;   // where the text after the marker ends
constexpr std::ptrdiff_t LEFT_START = 41;  // where the index word begins

// Columns 1..79 as bytes (the low 8 bits of each character), then room for
// the line end, so that a laid-out line goes out as one run.
using Ring = std::array<unsigned char, WIDTH + 1>;

// The column n places after column 1 round the ring, n of any sign.
std::ptrdiff_t column(std::ptrdiff_t n) { return (n % WIDTH + WIDTH) % WIDTH + 1; }

// Copies at most WIDTH characters onto the ring from column p on, column 79
// followed by column 1.
void place(Ring& ring, std::ptrdiff_t p, std::span<const Char> run) {
  auto lowbyte = [](Char c) { return static_cast<unsigned char>(c & 0xFF); };
  while (!run.empty()) {
    std::size_t n = std::min(run.size(), static_cast<std::size_t>(WIDTH - p + 1));
    std::transform(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(n),
                   ring.begin() + (p - 1), lowbyte);
    run = run.subspan(n);
    p = 1;
  }
}

// The text after the marker goes right to left from column 39, so its first
// character lands length - 1 columns left of there. Placed one by one, the
// characters nearest the marker come last and win where the ring overlaps:
// only the first WIDTH of them show.
void placeright(Ring& ring, std::span<const Char> after) {
  std::ptrdiff_t start = column(RIGHT_END - static_cast<std::ptrdiff_t>(after.size()));
  place(ring, start, after.first(std::min(after.size(), static_cast<std::size_t>(WIDTH))));
}

// The text before the marker goes left to right from column 41; where the
// ring overlaps the later characters win, so only the last WIDTH show.
void placeleft(Ring& ring, std::span<const Char> before) {
  std::size_t hidden = before.size() - std::min(before.size(), static_cast<std::size_t>(WIDTH));
  place(ring, column(LEFT_START - 1 + static_cast<std::ptrdiff_t>(hidden)),
        before.subspan(hidden));
}

// Lays out one line whose last character is its LINE_END and writes it
// without trailing blanks. The text after the marker is placed first, so
// where the two parts meet the text before the marker stays.
void layout(const Line& lin) {
  Ring ring;
  ring.fill(' ');
  std::span<const Char> text = lin.text().first(lin.length() - 1);
  std::size_t f = toollib::index(lin, ROT_MARK);
  if (f == 0) {
    placeright(ring, text);
  } else {
    placeright(ring, text.subspan(f));
    placeleft(ring, text.first(f - 1));
  }
  std::size_t last = WIDTH;
  while (last >= 1 && ring[last - 1] == ' ') --last;
  ring[last] = toollib::LINE_END;
  toollib::putrun(std::span(ring.data(), last + 1), toollib::FD_STDOUT);
}

void ixlay() {
  Line lin;
  while (toollib::getlongline(lin, toollib::FD_STDIN)) layout(lin);
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, ixlay); }
