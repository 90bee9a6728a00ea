// ixlay: the last stage of a permuted index. Each input line, normally a
// sorted rotation from rotix, is turned back into the line it came from and
// laid out on a ring of 79 columns so that the index word begins in column 41:
// the text after the first ROT_MARK (what preceded the word) ends in column
// 39, and the text before it (the word and the rest of its line) runs from
// column 41. Text that does not fit on its side wraps round to the other end
// of the ring, later characters replacing earlier ones. A line of any length
// is laid out whole; a line without ROT_MARK ends in column 39.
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

constexpr int WIDTH = 79;        // columns of the ring
constexpr int RIGHT_END = 39;    // where the text after the marker ends
constexpr int LEFT_START = 41;   // where the index word begins

// Lays out one line whose last character is its LINE_END and writes it,
// without trailing blanks. The ring holds bytes (the low 8 bits of each
// character) so that the line goes out as one run.
void layout(const Line& lin) {
  std::array<unsigned char, WIDTH + 1> ring;  // columns 1..79, then room for the line end
  ring.fill(' ');
  auto put = [&ring](int p, Char c) { ring[static_cast<std::size_t>(p - 1)] = static_cast<unsigned char>(c & 0xFF); };
  std::size_t f = toollib::index(lin, ROT_MARK);
  std::size_t m = lin.length() - 1;

  int p = RIGHT_END;
  for (std::size_t q = m; q > f; --q) {
    put(p, lin[q]);
    if (--p < 1) p = WIDTH;
  }
  p = LEFT_START;
  for (std::size_t q = 1; q < f; ++q) {
    put(p, lin[q]);
    if (++p > WIDTH) p = 1;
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
