#include <cstring>

#include "library/streams.h"

namespace toollib {

namespace {

// A gathered line's room is kept for the next one up to this size, and
// given back beyond it.
constexpr std::size_t KEPT_ROOM = 2 * FILE_BLOCK;

}  // namespace

LineReader::LineReader(std::unique_ptr<HostFile> file)
    : file_(std::move(file)), block_(new unsigned char[FILE_BLOCK]) {}

bool LineReader::next(std::string_view& line) {
  if (gathered_.capacity() > KEPT_ROOM) std::string().swap(gathered_);
  gathered_.clear();
  for (;;) {
    if (pos_ == end_) {
      pos_ = 0;
      end_ = file_->read(block_.get(), FILE_BLOCK);
      if (end_ == 0) {
        if (gathered_.empty()) return false;
        gathered_ += '\n';
        line = gathered_;
        return true;
      }
    }
    const char* start = reinterpret_cast<const char*>(block_.get()) + pos_;
    auto nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
    std::size_t n = nl != nullptr ? static_cast<std::size_t>(nl - start) + 1 : end_ - pos_;
    pos_ += n;
    if (nl != nullptr && gathered_.empty()) {
      line = std::string_view(start, n);
      return true;
    }
    gathered_.append(start, n);
    if (nl != nullptr) {
      line = gathered_;
      return true;
    }
  }
}

void LineReader::close() {
  std::unique_ptr<HostFile> file = std::move(file_);
  file->close();
}

}  // namespace toollib
