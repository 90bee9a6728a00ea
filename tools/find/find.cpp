// find: prints every line that holds a match of a pattern, numbered, from
// standard input or from each named file in turn (with a "<name>" header
// before each when two or more are named).
#include <cstdint>
#include <cstring>
#include <string_view>

#include "library/cmdline.h"
#include "library/streams.h"
#include "library/utils.h"
#include "tools/find/match.h"
#include "tools/find/pattern.h"

namespace {

using toollib::putc;

constexpr std::string_view MSG_USAGE = "usage: find pattern [input-file ...]";
constexpr std::string_view MSG_ILLEGAL = "find: illegal pattern";
constexpr unsigned char NEWLINE = '\n';
// The files to search are named from the second argument on.
constexpr int FIRST_FILE = 2;

void putheader(const toollib::String& name) {
  putc('<');
  toollib::putstr(name, toollib::FD_STDOUT);
  putc('>');
  putc(toollib::LINE_END);
}

// Writes the matching lines of [first, last), whole lines, numbering them on
// from n; leaves n at the number of the last line.
void putmatches(findtool::Searcher& searcher, const unsigned char* first, const unsigned char* last,
                std::int64_t& n) {
  for (;;) {
    const unsigned char* start = searcher.findline(first, last);
    n += toollib::lineends({first, start});
    if (start == last) return;
    auto end = static_cast<const unsigned char*>(
                   std::memchr(start, NEWLINE, static_cast<std::size_t>(last - start))) +
               1;
    ++n;
    toollib::putdec(n, 3);
    putc(':');
    toollib::putrun({start, end}, toollib::FD_STDOUT);
    first = end;
  }
}

// Reads standard input to its end. The whole lines of each block are
// searched where they lie; a line that runs on past a block comes gathered,
// on its own.
void search(findtool::Searcher& searcher) {
  std::int64_t n = 0;
  for (auto lines = toollib::getlinesrun(toollib::FD_STDIN); !lines.empty();
       lines = toollib::getlinesrun(toollib::FD_STDIN))
    putmatches(searcher, lines.data(), lines.data() + lines.size(), n);
}

void find() {
  toollib::String arg;
  if (!toollib::getarg(1, arg, toollib::STRING_CAPACITY)) toollib::error(MSG_USAGE);
  toollib::String pat;
  if (!findtool::buildpat(arg, pat)) toollib::error(MSG_ILLEGAL);
  findtool::Searcher searcher(pat);
  for (int k = 1; k == 1 || toollib::nargs() > k;) {
    ++k;
    if (toollib::getarg(k, arg, toollib::STRING_CAPACITY)) toollib::rebindin(arg);
    if (toollib::nargs() >= 3) putheader(arg);
    search(searcher);
  }
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, find, FIRST_FILE); }
