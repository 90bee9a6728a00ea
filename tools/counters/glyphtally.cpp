// glyphtally: counts the characters of standard input, each line end as one.
#include "library/streams.h"
#include "library/utils.h"

namespace {

void glyphtally() {
  std::int64_t count = 0;
  for (auto run = toollib::getrun(toollib::FD_STDIN); !run.empty();
       run = toollib::getrun(toollib::FD_STDIN))
    count += static_cast<std::int64_t>(run.size());
  toollib::putdec(count, 1);
  toollib::putc(toollib::LINE_END);
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, glyphtally); }
