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
//   getlinesbytes    whole lines, one after another, appended to a byte string
//                    while the caller takes more, copied a block at a time.
//   getlinerun       one whole line of any length as raw bytes, where it lies
//                    in the block when it can, for tools that go line by line
//                    in bulk.
//   getlinesrun      the whole lines in the block as one run of raw bytes,
//                    for tools that search many lines at once.
//   skipchars        consume, unread, the characters of a regular file that
//                    can be counted from its size: all but its last byte.
//   skiplines        consume, counting their line ends on a few threads, the
//                    bytes of a regular file: all but its last.
//   stretchable      the regular file a descriptor reads, for reading stretches
//                    of it at their offsets on several threads.
//   skipto           moves a descriptor's reading on to an offset of its file.
//   putrun           write a run of raw bytes, as putcf would each of them.
//   putstr           the text of a String.
//   rebindin         makes the named file standard input, in place of the
//                    file it had; refuses the file standard output writes to.
//   flush            hand pending output of one (2..10) or all (0) writers over.
//   error            one message line on the error stream, then the end.
//   newfileblock     a block of one's own for the host to copy into or out
//                    of, starting on a cache line.
//   LineReader       the whole lines of a HostFile of one's own, in blocks.
//   BlockWriter      bytes to a HostFile of one's own, in blocks.
//   run_filter       the frame of every filter: initio, body, flush (0), the
//                    checked close of every output, status; a failed host
//                    service and memory run out become one line naming the
//                    program.
//
// Descriptors 1, 2 and 3 are standard input, standard output and the error
// stream; 4..10 are for files opened by name. The table is the library's own
// and is set up by initio. The host is asked for a whole block at a time;
// the character routines below only move through that block.
//
// The table has no lock: one thread at a time uses it and the routines that
// go through it. That is the main thread, or a thread the table is handed
// to under a lock and that hands it back under the same lock before anyone
// else uses it (find's search writes standard output from the thread whose
// turn it is); the lock orders every change to the table between the two.
// Other threads reach files through the host, with blocks of their own
// (LineReader, BlockWriter).
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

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

// Bytes per read or write of a LineReader (unless it is given another size)
// or a BlockWriter: several of them are open at once (a merge holds six), so
// each block is small.
inline constexpr std::size_t FILE_BLOCK = 1 << 15;

// Thrown to end the program with a status; run_filter catches it.
struct ExitProgram {
  int status;
};

// The reason run_filter gives when memory runs out.
inline constexpr std::string_view MSG_NO_MEMORY = "Cannot allocate memory";

// A block of bytes that starts on a multiple of ALIGN, for the host to
// read into or write from: it copies into and out of a block that does not
// start on a cache line several times slower.
template <std::size_t ALIGN>
struct AlignedDelete {
  void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t{ALIGN}); }
};
template <std::size_t ALIGN>
using AlignedBlock = std::unique_ptr<unsigned char[], AlignedDelete<ALIGN>>;
template <std::size_t ALIGN>
AlignedBlock<ALIGN> newaligned(std::size_t n) {
  return AlignedBlock<ALIGN>(static_cast<unsigned char*>(::operator new[](n, std::align_val_t{ALIGN})));
}

}  // namespace toollib

#include "library/streams/internal.h"

namespace toollib {

// A descriptor out of range, or not open for reading, reads as EOF_MARK.
inline Char getcf(Char& c, int fd) {
  if (static_cast<unsigned>(fd) <= FD_MAX) {
    detail::Descriptor& d = detail::fdtable[fd];
    if (d.in.inhand()) return c = bytechar(d.in.get());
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
// Appends whole lines of fd to buf, as getlinebytes would one at a time,
// while more(length) takes them: it is told each line's length in bytes, its
// "\n" included, and a false answer stops after that line. False when the
// input ended before more said no. The bytes of a block go to buf in one
// piece, not line by line.
template <class More>
bool getlinesbytes(std::string& buf, int fd, More&& more) {
  detail::Descriptor* d = detail::reader(fd);
  return d != nullptr && d->in.appendlines(*d, buf, more);
}
// The next whole line of fd as the bytes it came from, "\n" for its LINE_END
// (also the one supplied after a last line without it); empty at the end.
// The bytes stay valid until the next read from fd.
std::span<const unsigned char> getlinerun(int fd);
// The whole lines of fd that lie in its block, as one run of bytes, or, when
// none lies whole there, the next line as getlinerun gives it; empty at the
// end. Valid until the next read from fd.
std::span<const unsigned char> getlinesrun(int fd);
// Consumes the characters of fd that the host can pass over without reading,
// and returns how many: on a regular file every byte left but the last, which
// is read as usual to tell whether a LINE_END must be supplied after it; on
// anything else none. Each byte is one character, so getrun after it hands
// out the rest just as it would have without the skip.
std::int64_t skipchars(int fd);
// Consumes the bytes of the regular file fd reads, all but the last, and
// returns how many line ends they hold; on anything else (a pipe, a device,
// a file whose size claims more than it holds) it consumes none and returns
// 0. getrun after it hands out the rest just as it would have
// without it, the LINE_END after a last line without one included.
std::int64_t skiplines(int fd);
// The regular file fd reads, for code that reads stretches of it at their
// offsets (RegularFile::readat, on any number of threads), and in extent where
// fd's reading stands in it and the size it claims: a hint, since the file
// may hold more or less, and grow or be cut while it is read. Bytes fd has in
// hand, read but not yet handed out, lie before that offset. Nothing
// (nullptr) for a pipe, a device or an input used up.
const RegularFile* stretchable(int fd, FileExtent& extent);
// Moves the reading of fd's regular file on to offset at, as reading up to
// there would: what fd hands out after the bytes in hand starts there.
void skipto(int fd, std::uint64_t at);
void putrun(std::span<const unsigned char> run, int fd);
void putstr(const String& s, int fd);
void rebindin(const String& name);
void flush(int fd);
[[noreturn]] void error(std::string_view message);

// A block of one's own, as a LineReader's and a BlockWriter's are, starts
// on a cache line, not on a page as the descriptor table's do: many threads
// making and freeing blocks aligned on pages leave the allocator's heaps
// fragmented.
using FileBlock = AlignedBlock<64>;
inline FileBlock newfileblock(std::size_t n) { return newaligned<64>(n); }

// The whole lines of a HostFile, read in blocks, for code that reads files
// of its own outside the descriptor table (any thread may own one); its
// cursor hands them out as getlinerun does.
class LineReader {
 public:
  // block: the bytes asked for at each read, and held while reading.
  explicit LineReader(std::unique_ptr<HostFile> file, std::size_t block = FILE_BLOCK);
  // The next line with its "\n", valid until the next call; false at the end.
  bool next(std::string_view& line);
  // The whole lines in hand, those next hands out next without reading, one
  // after another where they lie in the block: empty when none lies whole
  // there. Valid until the next call of next.
  std::string_view held() const;
  // Hands out the first n bytes of held(), whole lines, as next would.
  void pass(std::size_t n) { cursor_.skip(n); }
  // Closes the file; what close reports is a HostError.
  void close();

 private:
  friend class LineCursor;
  // The next block of the file: the cursor's source.
  std::span<const unsigned char> more();

  std::unique_ptr<HostFile> file_;
  FileBlock block_;
  std::size_t size_;
  LineCursor cursor_;
};

// Bytes to a HostFile in blocks of FILE_BLOCK. A piece larger than a block
// goes to the host straight from where it lies, so the block never grows.
class BlockWriter {
 public:
  explicit BlockWriter(std::unique_ptr<HostFile> file);
  void put(std::string_view bytes);
  // Hands the rest over and closes the file, checked: what the system
  // reports only then is a HostError like a failed write.
  void close();

 private:
  void drain();
  std::unique_ptr<HostFile> file_;
  FileBlock block_;
  std::size_t used_ = 0;
};

// The frame of every filter on the given host: initio (given firstinput),
// the body, flush (0), then the close of every output (standard output too,
// not the error stream). Returns the exit status: 0, or 1 after error, a
// failed host service (a failed close among them) or memory run out, the
// last two reported as the program's name, ": " and the reason. What was
// written before a failure is still handed over.
int run_filter(Host& h, void (*body)(), int firstinput = 0);
// The same on the real host, for main.
int run_filter(int argc, char** argv, void (*body)(), int firstinput = 0);

}  // namespace toollib
