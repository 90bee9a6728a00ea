// rotix: the first stage of a permuted index. For every word of every input
// line it writes one rotation of the line: the text from the word to the end
// of the line, ROT_MARK where the line ended, then the text before the word.
// Sorted, the rotations are ordered by the words they begin with; ixlay lays
// them out again. Lines of any length are rotated whole.
#include <cstddef>

#include "library/streams.h"
#include "library/utils.h"
#include "tools/permindex/rotmark.h"

namespace {

using permindex::ROT_MARK;
using toollib::Char;
using toollib::Line;
using toollib::LINE_END;
using toollib::STRING_END;

bool textend(Char c) { return c == LINE_END || c == STRING_END; }

// The rotation of lin that starts at position i, as one output line.
void putrot(const Line& lin, std::size_t i) {
  for (std::size_t k = i; !textend(lin[k]); ++k) toollib::putc(lin[k]);
  toollib::putc(ROT_MARK);
  for (std::size_t k = 1; k < i; ++k) toollib::putc(lin[k]);
  toollib::putc(LINE_END);
}

// One rotation per word start, from left to right.
void rotline(const Line& lin) {
  std::size_t i = 1;
  while (!textend(lin[i])) {
    if (toollib::isalphanum(lin[i])) {
      putrot(lin, i);
      while (toollib::isalphanum(lin[i])) ++i;
    } else {
      ++i;
    }
  }
}

void rotix() {
  Line lin;
  while (toollib::getlongline(lin, toollib::FD_STDIN)) rotline(lin);
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, rotix); }
