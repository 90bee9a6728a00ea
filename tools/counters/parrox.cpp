// parrox: writes its arguments, as the command line gave them, on one line
// separated by single blanks. No arguments: no output at all.
#include "library/cmdline.h"
#include "library/streams.h"
#include "library/utils.h"

namespace {

void parrox() {
  toollib::String arg;
  int i = 1;
  for (; toollib::getarg(i, arg, toollib::STRING_CAPACITY); ++i) {
    if (i >= 2) toollib::putc(' ');
    int n = toollib::length(arg);
    for (int k = 1; k <= n; ++k) toollib::putc(arg[k]);
  }
  if (i >= 2) toollib::putc(toollib::LINE_END);
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, parrox); }
