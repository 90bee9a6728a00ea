// Block-level byte input and output, the seam between the decoder and the host.
//
// The decoder and the output writer call these once per block, never per
// byte. The POSIX host implements them over file descriptors; tests and the
// fuzz target use the in-memory versions in memory_io.h.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>

namespace detamp {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to into.size() bytes; returns how many (0 at the end of the
  // input), or -1 when the read failed.
  virtual long read(std::span<unsigned char> into) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of the bytes; false when the host refused any of them.
  virtual bool write(std::span<const unsigned char> bytes) = 0;
};

// A block buffer for host reads and writes. It starts on a page: the host
// copies into and out of memory that does not start on a cache line several
// times slower.
class Buffer {
 public:
  explicit Buffer(std::size_t size)
      : bytes_(static_cast<unsigned char*>(::operator new[](size, ALIGN))), size_(size) {}

  unsigned char* data() { return bytes_.get(); }
  const unsigned char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  unsigned char& operator[](std::size_t i) { return bytes_[i]; }

 private:
  static constexpr std::align_val_t ALIGN{4096};
  struct Free {
    void operator()(unsigned char* p) const { ::operator delete[](p, ALIGN); }
  };
  std::unique_ptr<unsigned char[], Free> bytes_;
  std::size_t size_;
};

}  // namespace detamp
