/*
 * Moves a window, cur_ to end_, over bytes that lie elsewhere; take sets it on a new block, and
 * takeall and takelines hand out stretches without copying.
 */
#include "library/linecursor.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace toollib {

namespace {

// The "\n" supplied after a last line that has none.
constexpr unsigned char SUPPLIED_LINE_END[] = {'\n'};

}  // namespace

bool LineCursor::take(std::span<const unsigned char> bytes) {
  if (!bytes.empty()) {
    cur_ = bytes.data();
    end_ = cur_ + bytes.size();
    last_ = bytes.back();
    return true;
  }
  ended_ = true;
  if (last_ == '\n') return false;
  // Makes the next empty block return false, so the line end is supplied once: "ab" gives "ab",
  // "\n", then the end.
  last_ = '\n';
  cur_ = SUPPLIED_LINE_END;
  end_ = cur_ + 1;
  return true;
}

std::span<const unsigned char> LineCursor::takeall() {
  std::span<const unsigned char> bytes(cur_, end_);
  cur_ = end_;
  return bytes;
}

std::span<const unsigned char> LineCursor::wholelines() const {
  // Searching backwards, base() lands just past the last '\n': "a\nbc" gives "a\n", and "bc" gives
  // an empty run.
  const unsigned char* afterlast =
      std::find(std::make_reverse_iterator(end_), std::make_reverse_iterator(cur_), '\n').base();
  return {cur_, afterlast};
}

std::span<const unsigned char> LineCursor::takelines() {
  std::span<const unsigned char> bytes = wholelines();
  cur_ = bytes.data() + bytes.size();
  return bytes;
}

std::span<const unsigned char> LineCursor::gathered() const {
  return {reinterpret_cast<const unsigned char*>(gathered_.data()), gathered_.size()};
}

}  // namespace toollib
