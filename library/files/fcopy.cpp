#include "library/files.h"

#include "library/streams.h"

namespace toollib {

// Moves whole blocks: each block getrun hands out is written as it came, so
// the copy has the lines of fin, a last line without a line end given one.
void fcopy(int fin, int fout) {
  for (auto run = getrun(fin); !run.empty(); run = getrun(fin)) putrun(run, fout);
}

}  // namespace toollib
