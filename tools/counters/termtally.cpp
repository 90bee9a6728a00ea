// termtally: counts the words of standard input. A word is a maximal run of
// characters other than blank, tab and line end.
#include "library/streams.h"
#include "library/utils.h"

namespace {

void termtally() {
  std::int64_t count = 0;
  bool inside = false;
  // The characters are taken a run at a time; every byte stands for the
  // character getc would give, and only blank, tab and line end matter here.
  for (auto run = toollib::getrun(toollib::FD_STDIN); !run.empty();
       run = toollib::getrun(toollib::FD_STDIN)) {
    for (unsigned char b : run) {
      bool separator = b == ' ' || b == toollib::LINE_END || b == '\t';
      count += !separator && !inside;
      inside = !separator;
    }
  }
  toollib::putdec(count, 1);
  toollib::putc(toollib::LINE_END);
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, termtally); }
