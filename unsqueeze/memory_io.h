// In-memory byte source and sink, for unit tests and the fuzz target.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "unsqueeze/bytes.h"

namespace detamp {

// Hands out a string's bytes, at most `chunk` per read, so that tests can
// cross block boundaries anywhere.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t chunk = static_cast<std::size_t>(-1))
      : bytes_(bytes), chunk_(chunk) {}
  long read(std::span<unsigned char> into) override {
    std::size_t n = std::min({into.size(), bytes_.size() - pos_, chunk_});
    std::copy_n(bytes_.data() + pos_, n, into.data());
    pos_ += n;
    ++reads_;
    return static_cast<long>(n);
  }
  std::size_t reads() const { return reads_; }

 private:
  std::string_view bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
  std::size_t reads_ = 0;
};

// Collects what is written; refuses writes once `limit` bytes are held.
class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(std::size_t limit = static_cast<std::size_t>(-1)) : limit_(limit) {}
  bool write(std::span<const unsigned char> bytes) override {
    ++writes_;
    if (bytes.size() > limit_ - data_.size()) return false;
    data_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }
  const std::string& data() const { return data_; }
  std::size_t writes() const { return writes_; }

 private:
  std::size_t limit_;
  std::string data_;
  std::size_t writes_ = 0;
};

}  // namespace detamp
