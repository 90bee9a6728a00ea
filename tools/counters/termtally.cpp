// termtally: counts the words of standard input. A word is a maximal run of
// characters other than blank, tab and line end.
#include "library/streams.h"
#include "library/utils.h"

namespace {

void termtally() {
  std::int64_t count = 0;
  bool inside = false;
  toollib::Char c;
  while (toollib::getc(c) != toollib::EOF_MARK) {
    if (c == ' ' || c == toollib::LINE_END || c == '\t') {
      inside = false;
    } else if (!inside) {
      inside = true;
      ++count;
    }
  }
  toollib::putdec(count, 1);
  toollib::putc(toollib::LINE_END);
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, termtally); }
