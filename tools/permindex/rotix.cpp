// rotix: the first stage of a permuted index. For every word of every input
// line it writes one rotation of the line: the text from the word to the end
// of the line, ROT_MARK where the line ended, then the text before the word.
// Sorted, the rotations are ordered by the words they begin with; ixlay lays
// them out again. Lines of any length are rotated whole.
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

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
// output line.
void putrot(std::span<const unsigned char> text, std::size_t i) {
  toollib::putrun(text.subspan(i - 1), toollib::FD_STDOUT);
  toollib::putc(ROT_MARK);
  toollib::putrun(text.first(i - 1), toollib::FD_STDOUT);
  toollib::putc(LINE_END);
}

// One rotation per word start, from left to right. The text is turned into
// bytes once, so that the two parts of each rotation go out as runs.
void rotline(const Line& lin, std::vector<unsigned char>& bytes) {
  std::span<const Char> all = lin.text();
  std::span<const Char> text = all.first(static_cast<std::size_t>(
      std::find_if(all.begin(), all.end(), textend) - all.begin()));
  bytes.resize(text.size());
  std::transform(text.begin(), text.end(), bytes.begin(),
                 [](Char c) { return static_cast<unsigned char>(c & 0xFF); });
  std::size_t i = 1;
  while (i <= text.size()) {
    if (toollib::isalphanum(lin[i])) {
      putrot(bytes, i);
      while (toollib::isalphanum(lin[i])) ++i;
    } else {
      ++i;
    }
  }
}

void rotix() {
  Line lin;
  std::vector<unsigned char> bytes;
  while (toollib::getlongline(lin, toollib::FD_STDIN)) rotline(lin, bytes);
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, rotix); }
