// The internals of the character streams: the block sizes, the descriptor
// table and the slow paths behind the inline routines of streams.h. Only the
// library's own stream routines use them; streams.h includes this file for
// getcf and putcf, which go through a descriptor's block in place, and is
// never included on its own.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "library/host.h"
#include "library/text.h"

namespace toollib {

namespace detail {

// Bytes asked of the host per read: small enough that the block just read is
// still in the second-level cache when the tool goes through it.
inline constexpr std::size_t READ_BLOCK = 1 << 17;
// The same for a named file: several are read at once (a merge reads five),
// so each gets a smaller block.
inline constexpr std::size_t NAMED_READ_BLOCK = 1 << 16;
inline constexpr std::size_t WRITE_BLOCK = 1 << 16;  // bytes handed to the host per write
// Bytes of a regular standard input mapped at a time in place of a read into
// the block: the pages of one window are resident at a time.
inline constexpr std::size_t MAP_WINDOW = 1 << 20;
// Blocks start on a page: the host copies into and out of a block that does
// not start on a cache line several times slower.
inline constexpr std::align_val_t BLOCK_ALIGN{4096};

struct BlockDelete {
  void operator()(unsigned char* p) const { ::operator delete[](p, BLOCK_ALIGN); }
};
using Block = std::unique_ptr<unsigned char[], BlockDelete>;
inline Block newblock(std::size_t n) {
  return Block(static_cast<unsigned char*>(::operator new[](n, BLOCK_ALIGN)));
}

// One entry of the descriptor table.
struct Descriptor {
  int mode = MODE_FREE;
  std::unique_ptr<HostFile> file;
  Block block;
  std::size_t blocksize = 0;
  // Reading: the unread bytes of the block (or of the supplied LINE_END).
  const unsigned char* rcur = nullptr;
  const unsigned char* rend = nullptr;
  // Writing: the free room of the block.
  unsigned char* wcur = nullptr;
  unsigned char* wend = nullptr;
  // Reading: the last byte handed out, to supply LINE_END after a last line
  // that has none; the end of input once reached.
  unsigned char last = '\n';
  bool exhausted = false;
  // Writing: output is handed over at every LINE_END (terminals, the console).
  bool linewise = false;
  // Reading: a line that getlinerun gathered from more than one block.
  std::vector<unsigned char> gathered;
  // Reading: the host is asked to map the file's next window before it is
  // asked to read into the block. Only standard input: named files are read
  // several at once (a merge reads five), and each window adds its pages to
  // the resident memory.
  bool maps = false;
};

extern Descriptor fdtable[FD_MAX + 1];

// Gives a reading descriptor unread bytes in its block: the next block of the
// input (or the next window of a mapped file), or at its end the LINE_END a
// last unterminated line lacks. False once nothing is left.
bool fill(int fd);
// The next character when the block is used up: fill, then its first byte.
Char refill(int fd);
void putslow(Char c, int fd);
// Hands the written part of a writer's block to the host and empties it.
void drain(Descriptor& d);

// Hands the rest of fd's current line, through its LINE_END, to
// take(first, last) one piece per block, found with memchr rather than
// character by character; false when the input has nothing left.
template <class Take>
bool takeline(int fd, Take take) {
  if (static_cast<unsigned>(fd) > FD_MAX) return false;
  Descriptor& d = fdtable[fd];
  while (d.rcur != d.rend || fill(fd)) {
    auto nl = static_cast<const unsigned char*>(
        std::memchr(d.rcur, '\n', static_cast<std::size_t>(d.rend - d.rcur)));
    const unsigned char* stop = nl != nullptr ? nl + 1 : d.rend;
    take(d.rcur, stop);
    d.rcur = stop;
    if (nl != nullptr) return true;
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
