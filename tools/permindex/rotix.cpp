// rotix: the first stage of a permuted index. For every word of every input
// line it writes one rotation of the line: the text from the word to the end
// of the line, ROT_MARK where the line ended, then the text before the word.
// Sorted, the rotations are ordered by the words they begin with; ixlay lays
// them out again. Lines of any length are rotated whole.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "library/streams.h"
#include "library/text.h"
#include "library/utils.h"
#include "tools/permindex/rotmark.h"

namespace {

using permindex::ROT_MARK;

// isalphanum of the character each byte reads as (a NUL byte as NUL_MARK),
// looked up once per byte of the input.
const std::array<bool, 256> wordbyte = [] {
  std::array<bool, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b)
    t[b] = toollib::isalphanum(toollib::bytechar(static_cast<unsigned char>(b)));
  return t;
}();

// One rotation per word start, from left to right. The line's "\n" is turned
// into ROT_MARK and the text is appended after it once more, so that every
// rotation is one run of the doubled line, followed by its line end. The word
// starts are gathered first without a branch on each byte: words and the
// gaps between them are too short for a branch to be predicted.
void rotline(std::string& line, std::vector<std::size_t>& starts) {
  const std::size_t n = line.size() - 1;
  line[n] = static_cast<char>(ROT_MARK);
  line.reserve(2 * n + 1);  // no reallocation: the appended text is read from the line itself
  line.append(line.data(), n);
  const auto* text = reinterpret_cast<const unsigned char*>(line.data());
  starts.resize(n);
  std::size_t k = 0;
  bool inword = false;
  for (std::size_t i = 0; i < n; ++i) {
    const bool w = wordbyte[text[i]];
    starts[k] = i;
    k += static_cast<std::size_t>(w && !inword);
    inword = w;
  }
  for (std::size_t s : std::span(starts).first(k)) {
    toollib::putrun(std::span(text + s, n + 1), toollib::FD_STDOUT);
    toollib::putc(toollib::LINE_END);
  }
}

void rotix() {
  std::string line;
  std::vector<std::size_t> starts;
  while (toollib::getlinebytes(line, toollib::FD_STDIN)) {
    rotline(line, starts);
    line.clear();
  }
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, rotix); }
