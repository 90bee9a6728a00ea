// rowtally: counts the lines of standard input; a last line without a line
// end counts too, since a LINE_END is supplied after it. The line ends of a
// regular file are counted on a few threads, all but its last byte, which
// is read to tell whether a line end follows it; a pipe or a device is read
// through.
#include <cstdint>
#include <span>

#include "library/streams.h"
#include "library/utils.h"

namespace {

void rowtally() {
  std::int64_t count = toollib::skiplines(toollib::FD_STDIN);
  for (auto run = toollib::getrun(toollib::FD_STDIN); !run.empty();
       run = toollib::getrun(toollib::FD_STDIN))
    count += toollib::lineends(run);
  toollib::putdec(count, 1);
  toollib::putc(toollib::LINE_END);
}

}  // namespace

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, rowtally); }
