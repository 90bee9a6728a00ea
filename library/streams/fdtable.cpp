// The descriptor table: which host file each descriptor reads or writes.
#include "library/streams.h"

namespace toollib::detail {

// The descriptor number is the index, so entry 0 stands for FD_FAILED.
Descriptor fdtable[FD_MAX + 1];

std::unique_ptr<HostFile> bind(int fd, std::unique_ptr<HostFile> file, int mode) {
  Descriptor& d = fdtable[fd];
  // Taken out before the reset below, which would destroy it.
  std::unique_ptr<HostFile> previous = std::move(d.file);
  d = Descriptor{};
  d.mode = mode;
  d.blocksize = mode == MODE_WRITE ? WRITE_BLOCK : READ_BLOCK;
  d.block = newblock(d.blocksize);
  // A reader keeps wcur equal to wend, both null, so putcf falls through to putslow, which turns
  // it away by its mode.
  if (mode == MODE_WRITE) {
    d.linewise = fd == FD_STDERR || file->interactive();
    d.wcur = d.block.get();
    d.wend = d.wcur + WRITE_BLOCK;
  }
  d.file = std::move(file);
  return previous;
}

std::span<const unsigned char> Descriptor::more() {
  return {block.get(), file->read(block.get(), blocksize)};
}

HostFile& hostfile(int fd) { return *fdtable[fd].file; }

std::unique_ptr<HostFile> release(int fd) {
  std::unique_ptr<HostFile> file = std::move(fdtable[fd].file);
  // Drops the block with the entry, so pending output has to be drained beforehand.
  fdtable[fd] = Descriptor{};
  return file;
}

void resettable() {
  for (Descriptor& d : fdtable) d = Descriptor{};
}

}  // namespace toollib::detail
