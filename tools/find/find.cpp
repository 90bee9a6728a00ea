// find: prints every line that holds a match of a pattern, numbered, from
// standard input or from each named file in turn (with a "<name>" header
// before each when two or more are named).
#include <string_view>

#include "library/cmdline.h"
#include "library/streams.h"
#include "library/utils.h"
#include "tools/find/match.h"
#include "tools/find/pattern.h"
#include "tools/find/search.h"

namespace {

using toollib::putc;

constexpr std::string_view MSG_USAGE = "usage: find pattern [input-file ...]";
constexpr std::string_view MSG_ILLEGAL = "find: illegal pattern";
// The files to search are named from the second argument on.
constexpr int FIRST_FILE = 2;

void putheader(const toollib::String& name) {
  putc('<');
  toollib::putstr(name, toollib::FD_STDOUT);
  putc('>');
  putc(toollib::LINE_END);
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
    findtool::search(searcher, toollib::host().processors());
  }
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, find, FIRST_FILE); }
