// rotix: the first stage of a permuted index. For every word of every input
// line it writes one rotation of the line: the text from the word to the end
// of the line, ROT_MARK where the line ended, then the text before the word.
// Sorted, the rotations are ordered by the words they begin with; ixlay lays
// them out again. Lines of any length are rotated whole, and the program holds
// no more than the line itself and fixed buffers, however many words it has.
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

// isalphanum of the character each byte reads as (a NUL byte as NUL_MARK),
// looked up once per byte of the input.
const std::array<bool, 256> wordbyte = [] {
  std::array<bool, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b)
    t[b] = toollib::isalphanum(toollib::bytechar(static_cast<unsigned char>(b)));
  return t;
}();

// Bytes of a line scanned for word starts before their rotations are written.
// The starts of one stretch are gathered first without a branch on each byte
// (words and the gaps between them are too short for a branch to be
// predicted); a fixed stretch keeps that list small on a line of any length.
constexpr std::size_t STRETCH = 4096;

// Lines up to this length are written out doubled, in a fixed buffer.
constexpr std::size_t SHORT_LINE = 4096;

// The rotations of a line come out from one of two writers. A short line is
// copied twice around ROT_MARK into a fixed buffer, so that each rotation is
// one run of it: one library call per rotation instead of two is a third of
// the program's time on lines of ordinary length. A longer line is written in
// its two parts, so that nothing of its size is held twice.
class Rotations {
 public:
  explicit Rotations(std::span<const unsigned char> text) : text_(text) {
    if (text.size() > SHORT_LINE) return;
    std::copy(text.begin(), text.end(), doubled_.begin());
    doubled_[text.size()] = static_cast<unsigned char>(ROT_MARK);
    std::copy(text.begin(), text.end(), doubled_.begin() + static_cast<std::ptrdiff_t>(text.size()) + 1);
  }

  // The rotation at word start s: the text from s on, ROT_MARK, the text
  // before s, the line end.
  void put(std::size_t s) {
    if (text_.size() <= SHORT_LINE) {
      toollib::putrun(std::span(doubled_).subspan(s, text_.size() + 1), toollib::FD_STDOUT);
    } else {
      toollib::putrun(text_.subspan(s), toollib::FD_STDOUT);
      toollib::putc(ROT_MARK);
      toollib::putrun(text_.first(s), toollib::FD_STDOUT);
    }
    toollib::putc(toollib::LINE_END);
  }

 private:
  std::span<const unsigned char> text_;
  std::array<unsigned char, 2 * SHORT_LINE + 1> doubled_;
};

// One rotation per word start, from left to right.
void rotline(std::span<const unsigned char> text) {
  Rotations rotations(text);
  std::array<std::size_t, STRETCH> starts;
  bool inword = false;
  for (std::size_t from = 0; from < text.size(); from += STRETCH) {
    const std::size_t to = std::min(text.size(), from + STRETCH);
    std::size_t k = 0;
    for (std::size_t i = from; i < to; ++i) {
      const bool w = wordbyte[text[i]];
      starts[k] = i;
      k += static_cast<std::size_t>(w && !inword);
      inword = w;
    }
    for (std::size_t s : std::span(starts).first(k)) rotations.put(s);
  }
}

void rotix() {
  for (auto line = toollib::getlinerun(toollib::FD_STDIN); !line.empty();
       line = toollib::getlinerun(toollib::FD_STDIN))
    rotline(line.first(line.size() - 1));
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, rotix); }
