#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "library/streams.h"
#include "library/utils.h"

namespace toollib {

namespace {

// Counting runs at the speed of memory and mapping at that of the kernel's
// page tables, which all threads share: on 100 MB six threads were no
// faster than four (three were a quarter slower). Each holds one window
// resident, four in all.
constexpr unsigned MAX_COUNTERS = 4;
// Bytes a thread is given at least, a window: below that its start costs
// more than it saves.
constexpr std::uint64_t LEAST_SHARE = detail::MAP_WINDOW;

// The line ends of bytes [from, to) of file, mapped a window at a time so
// that each thread has one window resident; false when a window could not
// be mapped.
bool countstretch(const HostFile& file, std::uint64_t from, std::uint64_t to,
                  std::int64_t& count) {
  while (from < to) {
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, detail::MAP_WINDOW));
    std::unique_ptr<HostMapping> window = file.mapat(from, want);
    if (window == nullptr || window->bytes().empty()) return false;
    count += lineends(window->bytes());
    from += window->bytes().size();
  }
  return true;
}

}  // namespace

// The stretch is cut into equal shares, one for each thread, the calling
// thread's among them; the file's offset moves only once every share is
// counted, so that on any failure to map, getrun reads the whole rest as
// if nothing had been tried. It moves to where the extent ended, less the
// last byte: what a file gains meanwhile is read by getrun.
std::int64_t skiplines(int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX) return 0;
  detail::Descriptor& d = detail::fdtable[fd];
  if (d.mode != MODE_READ || d.exhausted || !d.maps) return 0;
  std::optional<FileExtent> extent = d.file->extent();
  if (!extent || extent->size <= extent->offset + 1) return 0;
  const std::uint64_t begin = extent->offset;
  const std::uint64_t end = extent->size - 1;  // the last byte is left to getrun
  const HostFile& file = *d.file;

  std::uint64_t shares = std::min<std::uint64_t>(
      {host().processors(), MAX_COUNTERS, (end - begin + LEAST_SHARE - 1) / LEAST_SHARE});
  std::vector<std::int64_t> counts(shares, 0);
  std::vector<std::exception_ptr> failures(shares);
  std::atomic<bool> unmapped = false;
  auto count = [&](std::uint64_t k) {
    std::uint64_t from = begin + (end - begin) * k / shares;
    std::uint64_t to = begin + (end - begin) * (k + 1) / shares;
    try {
      if (!countstretch(file, from, to, counts[k])) unmapped = true;
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };

  // A thread the system refuses leaves its share, and those after it, to
  // the calling thread.
  std::vector<std::thread> threads;
  try {
    for (std::uint64_t k = 1; k < shares; ++k)
      threads.emplace_back([&count, k] {
        host().blocksignals();
        count(k);
      });
  } catch (const std::system_error&) {
  }
  count(0);
  for (std::uint64_t k = threads.size() + 1; k < shares; ++k) count(k);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : failures)
    if (e) std::rethrow_exception(e);
  if (unmapped) return 0;

  d.file->seek(end);
  std::int64_t total = 0;
  for (std::int64_t c : counts) total += c;
  return total;
}

}  // namespace toollib
