// The slow path of putc and putcf: a full block, or a line end on a
// descriptor that hands its output over line by line.
#include "library/streams.h"

namespace toollib::detail {

void drain(Descriptor& d) {
  unsigned char* start = d.block.get();
  if (d.wcur == start) return;
  std::size_t n = static_cast<std::size_t>(d.wcur - start);
  d.wcur = start;
  d.file->write(start, n);
}

void putslow(Char c, int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX) return;
  Descriptor& d = fdtable[fd];
  if (d.mode != MODE_WRITE) return;
  if (d.wcur == d.wend) drain(d);
  *d.wcur++ = static_cast<unsigned char>(c & 0xFF);
  if (d.linewise && c == LINE_END) drain(d);
}

}  // namespace toollib::detail
