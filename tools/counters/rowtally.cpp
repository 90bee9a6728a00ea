// rowtally: counts the lines of standard input; a last line without a line
// end counts too.
#include "library/streams.h"
#include "library/utils.h"

namespace {

void rowtally() {
  std::int64_t count = 0;
  toollib::Char c;
  while (toollib::getc(c) != toollib::EOF_MARK)
    if (c == toollib::LINE_END) ++count;
  toollib::putdec(count, 1);
  toollib::putc(toollib::LINE_END);
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, rowtally); }
