// The internals of the character streams: the block sizes, the descriptor
// table and the slow paths behind the inline routines of streams.h. Only the
// library's own stream routines use them; streams.h includes this file for
// getcf and putcf, which go through a descriptor's block in place, and is
// never included on its own.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <optional>

#include "library/host.h"
#include "library/linecursor.h"
#include "library/text.h"

namespace toollib {

namespace detail {

// Bytes asked of the host per read: small enough that the block just read is
// still in the second-level cache when the tool goes through it.
inline constexpr std::size_t READ_BLOCK = 1 << 17;
inline constexpr std::size_t WRITE_BLOCK = 1 << 16;  // bytes handed to the host per write
// The descriptor table's blocks start on a page.
using Block = AlignedBlock<4096>;
inline Block newblock(std::size_t n) { return newaligned<4096>(n); }

// One entry of the descriptor table; a reading one is its cursor's source.
struct Descriptor {
  int mode = MODE_FREE;
  std::unique_ptr<HostFile> file;
  Block block;
  std::size_t blocksize = 0;
  // Reading: where standard input or the named file stands in the block.
  LineCursor in;
  // Writing: the free room of the block.
  unsigned char* wcur = nullptr;
  unsigned char* wend = nullptr;
  // Writing: output is handed over at every LINE_END (terminals, the console).
  bool linewise = false;

  // Reads the next block of the file.
  std::span<const unsigned char> more();
};

extern Descriptor fdtable[FD_MAX + 1];

// The descriptor fd when it is open for reading, else nullptr.
inline Descriptor* reader(int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX || fdtable[fd].mode != MODE_READ) return nullptr;
  return &fdtable[fd];
}
// The next character when the block is used up: the cursor's fill, then its
// first byte.
Char refill(int fd);
void putslow(Char c, int fd);
// Hands the written part of a writer's block to the host and empties it.
void drain(Descriptor& d);

// Where reading fd stands and how far a skip may go, when fd reads a
// regular file with more than one byte left by its size and the last byte
// that size claims is there (a file of a pseudo file system may claim more
// than it holds); nothing otherwise. What the file holds past its size is
// read as usual after the skip.
std::optional<FileExtent> skippable(int fd);

// Hands the rest of fd's current line, through its LINE_END, to take(piece)
// one piece per block; false when the input has nothing left.
template <class Take>
bool takeline(int fd, Take take) {
  Descriptor* d = reader(fd);
  if (d == nullptr) return false;
  bool whole = false;
  for (auto piece = d->in.piece(*d, whole); !piece.empty(); piece = d->in.piece(*d, whole)) {
    take(piece);
    if (whole) return true;
  }
  return false;
}

// Binds descriptor fd to file in the given mode, with an empty block, and
// gives back the file it had before.
std::unique_ptr<HostFile> bind(int fd, std::unique_ptr<HostFile> file, int mode);
// The host file of a bound descriptor.
HostFile& hostfile(int fd);
// Frees descriptor fd and gives back its file, for the caller to close.
std::unique_ptr<HostFile> release(int fd);
// Frees every descriptor.
void resettable();

}  // namespace detail

}  // namespace toollib
