#include "library/streams.h"
#include "library/utils.h"

namespace toollib {

void putdec(std::int64_t n, int w) {
  String s;
  int len = itoc(n, s, 1) - 1;
  for (int k = len; k < w; ++k) putc(' ');
  for (int k = 1; k <= len; ++k) putc(s[k]);
}

}  // namespace toollib
