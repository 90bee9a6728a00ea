// rotix: the first stage of a permuted index. For every word of every input
// line it writes one rotation of the line: the text from the word to the end
// of the line, ROT_MARK where the line ended, then the text before the word.
// Sorted, the rotations are ordered by the words they begin with; ixlay lays
// them out again. Lines of any length are rotated whole.
#include <cstddef>
#include <span>
#include <string>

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

// The rotation of a line's text that starts at position i (from 1), as one
// output line. The text is in bytes so that both parts go out as runs.
void putrot(std::span<const unsigned char> text, std::size_t i) {
  toollib::putrun(text.subspan(i - 1), toollib::FD_STDOUT);
  toollib::putc(ROT_MARK);
  toollib::putrun(text.first(i - 1), toollib::FD_STDOUT);
  toollib::putc(LINE_END);
}

// One rotation per word start, from left to right.
void rotline(const Line& lin) {
  std::size_t n = 0;
  while (!textend(lin[n + 1])) ++n;
  const std::string bytes = lin.bytes();
  const std::span text(reinterpret_cast<const unsigned char*>(bytes.data()), n);
  std::size_t i = 1;
  while (i <= n) {
    if (toollib::isalphanum(lin[i])) {
      putrot(text, i);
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
