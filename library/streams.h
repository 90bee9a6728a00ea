// Character streams, the descriptor table and the program frame.
//
//   getc, getcf      next character of standard input / of a descriptor:
//                    each line's characters, then LINE_END (also after a last
//                    line without one), then EOF_MARK on every later call.
//   putc, putcf      write a character; LINE_END ends the output line.
//   getline          one line, or a piece of at most maxsize - 1 characters.
//   getlongline      one whole line of any length into a Line.
//   getrun           the next characters of a descriptor as a run of raw bytes,
//                    for tools that look at every character in bulk.
//   getlinebytes     one whole line of any length, appended to a byte string.
//   getlinerun       one whole line of any length as raw bytes, where it lies
//                    in the block when it can, for tools that go line by line
//                    in bulk.
//   putrun           write a run of raw bytes, as putcf would each of them.
//   putstr           the text of a String.
//   rebindin         makes the named file standard input, in place of the
//                    file it had; refuses the file standard output writes to.
//   flush            hand pending output of one (2..10) or all (0) writers over.
//   error            one message line on the error stream, then the end.
//   run_filter       the frame of every filter: initio, body, flush (0), the
//                    checked close of every output, status.
//
// Descriptors 1, 2 and 3 are standard input, standard output and the error
// stream; 4..10 are for files opened by name. The table is the library's own
// and is set up by initio. The host is asked for a whole block at a time;
// the character routines below only move through that block.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/host.h"
#include "library/text.h"

namespace toollib {

inline constexpr int FD_FAILED = 0;  // no descriptor was obtained
inline constexpr int FD_STDIN = 1;   // standard input
inline constexpr int FD_STDOUT = 2;  // standard output
inline constexpr int FD_STDERR = 3;  // the error stream, always the console
inline constexpr int FD_MAX = 10;    // highest descriptor; 4..10 are named files

inline constexpr int MODE_FREE = 1;   // entry not in use
inline constexpr int MODE_READ = 2;   // open for reading
inline constexpr int MODE_WRITE = 3;  // open for writing

// Thrown to end the program with a status; run_filter catches it.
struct ExitProgram {
  int status;
};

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

// A descriptor out of range, or not open for reading, reads as EOF_MARK.
inline Char getcf(Char& c, int fd) {
  if (static_cast<unsigned>(fd) <= FD_MAX) {
    detail::Descriptor& d = detail::fdtable[fd];
    if (d.rcur != d.rend) return c = bytechar(*d.rcur++);
  }
  return c = detail::refill(fd);
}

inline Char getc(Char& c) { return getcf(c, FD_STDIN); }

// Writing to a descriptor out of range, or not open for writing, does nothing.
inline void putcf(Char c, int fd) {
  if (static_cast<unsigned>(fd) <= FD_MAX) {
    detail::Descriptor& d = detail::fdtable[fd];
    if (d.wcur != d.wend && !(d.linewise && c == LINE_END)) {
      *d.wcur++ = static_cast<unsigned char>(c & 0xFF);
      return;
    }
  }
  detail::putslow(c, fd);
}

inline void putc(Char c) { putcf(c, FD_STDOUT); }

bool getline(String& s, int fd, int maxsize);
bool getlongline(Line& s, int fd);
// Consumes and returns the characters getcf would deliver next, as the bytes
// they came from: a NUL byte stands for NUL_MARK and "\n" for LINE_END (also
// the LINE_END supplied after a last line without one). Empty at the end.
std::span<const unsigned char> getrun(int fd);
// Appends the bytes of the next whole line of fd to buf, "\n" for its LINE_END
// (also the one supplied after a last line without it); false at the end.
bool getlinebytes(std::string& buf, int fd);
// The next whole line of fd as the bytes it came from, "\n" for its LINE_END
// (also the one supplied after a last line without it); empty at the end.
// The bytes stay valid until the next read from fd.
std::span<const unsigned char> getlinerun(int fd);
void putrun(std::span<const unsigned char> run, int fd);
void putstr(const String& s, int fd);
void rebindin(const String& name);
void flush(int fd);
[[noreturn]] void error(std::string_view message);

// The frame of every filter on the given host: initio, the body, flush (0),
// then the close of every output (standard output too, not the error
// stream). Returns the exit status: 0, or 1 after error or a failed host
// service, a failed close among them.
int run_filter(Host& h, void (*body)());
// The same on the real host, for main.
int run_filter(int argc, char** argv, void (*body)());

}  // namespace toollib
