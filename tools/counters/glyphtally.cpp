// glyphtally: counts the characters of standard input, each line end as one.
// Every byte is one character, so those of a regular file are counted from
// its size, all but the last byte, which is read to tell whether a line end
// follows it; a pipe or a device is read through.
#include "library/streams.h"
#include "library/utils.h"

namespace {

void glyphtally() {
  std::int64_t count = toollib::skipchars(toollib::FD_STDIN);
  for (auto run = toollib::getrun(toollib::FD_STDIN); !run.empty();
       run = toollib::getrun(toollib::FD_STDIN))
    count += static_cast<std::int64_t>(run.size());
  toollib::putdec(count, 1);
  toollib::putc(toollib::LINE_END);
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, glyphtally); }
