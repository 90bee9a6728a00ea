// Block-level byte input and output, the seam between the decoder and the host.
//
// The decoder and the output writer call these once per block, never per
// byte. The POSIX host implements them over file descriptors; tests and the
// fuzz target use the in-memory versions in memory_io.h.
#pragma once

#include <cstddef>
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

}  // namespace detamp
