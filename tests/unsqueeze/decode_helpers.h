// Decoding a whole squeezed file in memory, with the bit-by-bit walk or the
// table-driven decoder, for the unit tests.
#pragma once

#include <string>
#include <string_view>

#include "unsqueeze/decoder.h"
#include "unsqueeze/failure.h"
#include "unsqueeze/header.h"
#include "unsqueeze/memory_io.h"
#include "unsqueeze/table_decoder.h"

namespace detamp {

struct Decoded {
  std::string bytes;    // what reached the writer, flushed
  std::string failure;  // the message, or empty when the end was reached
  std::uint16_t checksum = 0;
  std::uint16_t stored = 0;
  bool operator==(const Decoded&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Decoded& d) {
  return os << "{" << d.bytes.size() << " bytes, failure \"" << d.failure << "\", sum "
            << d.checksum << "}";
}

enum class Way { walk, table };

inline Decoded decode(std::string_view file, Way way, std::size_t read_block = BLOCK_SIZE,
                      std::size_t read_chunk = static_cast<std::size_t>(-1),
                      std::size_t write_block = BLOCK_SIZE) {
  MemorySource src(file, read_chunk);
  MemorySink sink;
  Reader in(src, read_block);
  Writer out(sink, write_block);
  Decoded d;
  try {
    Header h = read_header(in, "IN");
    d.stored = h.checksum;
    if (way == Way::walk) {
      Decoder dec(in, h);
      restore_by_walk(dec, out);
    } else {
      TableDecoder(h).restore(in, out);
    }
  } catch (const Failure& f) {
    d.failure = f.message;
  }
  d.checksum = out.checksum();
  try {
    out.flush_output();
  } catch (const Failure&) {
  }
  d.bytes = sink.data();
  return d;
}

}  // namespace detamp
