// The descriptor table and the block transfers beneath the character routines.
#include <algorithm>

#include "library/streams.h"

namespace toollib::detail {

Descriptor fdtable[FD_MAX + 1];

void bind(int fd, std::unique_ptr<HostFile> file, int mode) {
  Descriptor& d = fdtable[fd];
  d = Descriptor{};
  d.mode = mode;
  d.block = std::make_unique<unsigned char[]>(mode == MODE_WRITE ? WRITE_BLOCK : READ_BLOCK);
  if (mode == MODE_WRITE) {
    d.linewise = fd == FD_STDERR || file->interactive();
    d.wcur = d.block.get();
    d.wend = d.wcur + WRITE_BLOCK;
  }
  d.file = std::move(file);
}

void resettable() {
  for (Descriptor& d : fdtable) d = Descriptor{};
}

// Called when the block is used up. Fetches the next block; at the end of
// input supplies the LINE_END a last unterminated line lacks, then EOF_MARK.
Char refill(int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX) return EOF_MARK;
  Descriptor& d = fdtable[fd];
  if (d.mode != MODE_READ || d.exhausted) return EOF_MARK;
  if (d.rcur != nullptr && d.rcur != d.block.get()) d.last = d.rcur[-1];
  std::size_t got = d.file->read(d.block.get(), READ_BLOCK);
  if (got == 0) {
    d.exhausted = true;
    d.rcur = d.rend = nullptr;
    return d.last == '\n' ? EOF_MARK : LINE_END;
  }
  d.rcur = d.block.get();
  d.rend = d.rcur + got;
  return bytechar(*d.rcur++);
}

void drain(Descriptor& d) {
  unsigned char* start = d.block.get();
  if (d.wcur == start) return;
  std::size_t n = static_cast<std::size_t>(d.wcur - start);
  d.wcur = start;
  d.file->write(start, n);
}

// A full block, or a LINE_END on a line-wise descriptor.
void putslow(Char c, int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX) return;
  Descriptor& d = fdtable[fd];
  if (d.mode != MODE_WRITE) return;
  if (d.wcur == d.wend) drain(d);
  *d.wcur++ = static_cast<unsigned char>(c & 0xFF);
  if (d.linewise && c == LINE_END) drain(d);
}

}  // namespace toollib::detail
