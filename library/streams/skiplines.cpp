#include <algorithm>
#include <atomic>
#include <vector>

#include "library/streams.h"
#include "library/utils.h"

namespace toollib {

namespace {

// Reading and counting run at the speed of memory, which all threads share:
// 100 MB took 12.3 ms on three threads, 11.0 on four, 9.0 on six and 9.1 on
// eight.
constexpr unsigned MAX_COUNTERS = 6;
// Bytes each thread reads at a time, into a block of its own that stays in
// its processor's cache while it counts it. Reads rather than mappings: a
// mapping costs the kernel's page tables, whose lock and flushes the threads
// share (four threads counting 100 MB took 13 ms through 1 MiB mappings,
// 11 ms through reads of this size), and each thread's window stayed
// resident.
constexpr std::size_t SHARE_BLOCK = 1 << 18;
// Bytes a thread is given at least: below that its start costs more than it
// saves.
constexpr std::uint64_t LEAST_SHARE = 1 << 20;

// The line ends of bytes [from, to) of file, read a block at a time; false
// when the file ends before to (it was cut meanwhile).
bool countstretch(const HostFile& file, std::uint64_t from, std::uint64_t to,
                  std::int64_t& count) {
  detail::Block block = detail::newblock(SHARE_BLOCK);
  while (from < to) {
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, SHARE_BLOCK));
    std::size_t got = file.readat(from, block.get(), want);
    if (got == 0) return false;
    count += lineends(std::span<const unsigned char>(block.get(), got));
    from += got;
  }
  return true;
}

}  // namespace

// The stretch is cut into equal shares, one for each thread, the calling
// thread's among them. The file's offset moves only once every share is
// counted, so that when the file was cut meanwhile, getrun reads the whole
// rest as if nothing had been tried; it moves to where the extent ended,
// less the last byte, so that what a file gains meanwhile is read by getrun.
std::int64_t skiplines(int fd) {
  FileExtent extent;
  const HostFile* file = stretchable(fd, extent);
  if (file == nullptr || extent.size <= extent.offset + 1) return 0;
  const std::uint64_t begin = extent.offset;
  const std::uint64_t end = extent.size - 1;  // the last byte is left to getrun

  auto shares = static_cast<unsigned>(std::min<std::uint64_t>(
      {host().processors(), MAX_COUNTERS, (end - begin + LEAST_SHARE - 1) / LEAST_SHARE}));
  std::vector<std::int64_t> counts(shares, 0);
  std::atomic<bool> cut = false;
  // The threads are made with the cleanup signals kept away, so that the
  // calling thread alone takes them; it lets them in again as soon as they
  // are made, before counting its own share.
  host().blocksignals(true);
  try {
    onthreads(shares, [&](unsigned k) {
      if (k == 0) host().blocksignals(false);
      std::uint64_t from = begin + (end - begin) * k / shares;
      std::uint64_t to = begin + (end - begin) * (k + 1) / shares;
      if (!countstretch(*file, from, to, counts[k])) cut = true;
    });
  } catch (...) {
    host().blocksignals(false);
    throw;
  }
  host().blocksignals(false);
  if (cut) return 0;

  skipto(fd, end);
  std::int64_t total = 0;
  for (std::int64_t c : counts) total += c;
  return total;
}

}  // namespace toollib
