// The slow path of getc and getcf, taken when a descriptor's block is used up.
#include <optional>
#include <span>

#include "library/streams.h"

namespace toollib::detail {

namespace {

// The LINE_END supplied after a last line that has none.
constexpr unsigned char SUPPLIED_LINE_END[] = {'\n'};

}  // namespace

bool fill(int fd) {
  if (static_cast<unsigned>(fd) > FD_MAX) return false;
  Descriptor& d = fdtable[fd];
  if (d.mode != MODE_READ || d.exhausted) return false;
  if (d.rcur != nullptr && d.rcur != d.block.get()) d.last = d.rcur[-1];
  std::optional<std::span<const unsigned char>> window;
  if (d.maps) {
    window = d.file->mapnext(MAP_WINDOW);
    d.maps = window.has_value();
  }
  const unsigned char* start = window ? window->data() : d.block.get();
  std::size_t got = window ? window->size() : d.file->read(d.block.get(), d.blocksize);
  if (got == 0) {
    d.exhausted = true;
    if (d.last == '\n') {
      d.rcur = d.rend = nullptr;
      return false;
    }
    d.rcur = SUPPLIED_LINE_END;
    d.rend = d.rcur + 1;
    return true;
  }
  d.rcur = start;
  d.rend = d.rcur + got;
  return true;
}

Char refill(int fd) { return fill(fd) ? bytechar(*fdtable[fd].rcur++) : EOF_MARK; }

}  // namespace toollib::detail
