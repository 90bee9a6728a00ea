#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "library/streams.h"
#include "library/utils.h"

namespace toollib {

namespace {

// Threads beyond a few gain nothing: reading and counting run at the speed of
// memory, which all threads share.
constexpr unsigned MAX_COUNTERS = 6;
// Bytes each thread reads at a time, into a block of its own that stays in
// its processor's cache while it counts it.
constexpr std::size_t SHARE_BLOCK = 1 << 18;
// Bytes a thread is given at least: below that its start costs more than it
// saves.
constexpr std::uint64_t LEAST_SHARE = 1 << 20;

// The line ends of bytes [from, to) of file, read into block a block at a
// time; false when the file ends before to (it claims more than it holds, or
// was cut meanwhile).
bool countstretch(const RegularFile& file, unsigned char* block, std::uint64_t from,
                  std::uint64_t to, std::int64_t& count) {
  while (from < to) {
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, SHARE_BLOCK));
    std::size_t got = file.readat(from, block, want);
    if (got == 0) return false;
    count += lineends(std::span<const unsigned char>(block, got));
    from += got;
  }
  return true;
}

// As many blocks as can be had, up to n; none when memory is short.
std::vector<detail::Block> takeblocks(std::size_t n) {
  std::vector<detail::Block> blocks;
  try {
    blocks.reserve(n);
    while (blocks.size() < n) blocks.push_back(detail::newblock(SHARE_BLOCK));
  } catch (const std::bad_alloc&) {
  }
  return blocks;
}

}  // namespace

// The stretch is cut into equal shares, one for each block that could be had,
// the calling thread's among them. Each thread's block is taken before it is
// started, so that a thread, once made, needs no memory (it holds no room
// of onthreads'): where memory is short there are fewer threads, and with no block at all getrun reads the
// whole file. The file's offset moves only once every share is counted, so
// that when the file turns out shorter than its size, getrun reads the whole
// rest as if nothing had been tried; it moves to where the size ended, less
// the last byte, so that what a file gains meanwhile is read by getrun.
std::int64_t skiplines(int fd) {
  std::optional<FileExtent> extent = detail::skippable(fd);
  if (!extent) return 0;
  RegularFile& regular = *detail::fdtable[fd].file->regular();
  const std::uint64_t begin = extent->offset;
  const std::uint64_t end = extent->size - 1;  // the last byte is left to getrun

  std::vector<detail::Block> blocks = takeblocks(static_cast<std::size_t>(std::min<std::uint64_t>(
      {host().processors(), MAX_COUNTERS, (end - begin + LEAST_SHARE - 1) / LEAST_SHARE})));
  const std::size_t shares = blocks.size();
  if (shares == 0) return 0;
  std::vector<std::int64_t> counts(shares, 0);
  std::atomic<bool> cut = false;
  onthreads(static_cast<unsigned>(shares), 0, [&](unsigned k) {
    std::uint64_t from = begin + (end - begin) * k / shares;
    std::uint64_t to = begin + (end - begin) * (k + 1) / shares;
    if (!countstretch(regular, blocks[k].get(), from, to, counts[k])) cut = true;
  });
  if (cut) return 0;

  regular.seek(end);
  std::int64_t total = 0;
  for (std::int64_t c : counts) total += c;
  return total;
}

}  // namespace toollib
