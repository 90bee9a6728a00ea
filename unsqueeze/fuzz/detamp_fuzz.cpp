// Fuzz target: any bytes as a squeezed file. The header reader must accept
// or refuse them without fault, and the table-driven decoder must give
// exactly what the bit-by-bit walk gives: the same bytes, checksum and
// failure. The output is capped so that long runs stay cheap.
//
//   detamp_fuzz -max_total_time=600 unsqueeze/fuzz/corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "unsqueeze/decoder.h"
#include "unsqueeze/failure.h"
#include "unsqueeze/header.h"
#include "unsqueeze/memory_io.h"
#include "unsqueeze/naming.h"
#include "unsqueeze/report.h"
#include "unsqueeze/table_decoder.h"

namespace {

constexpr std::size_t OUTPUT_CAP = 1 << 20;

struct Outcome {
  std::string bytes;
  std::string failure;
  std::uint16_t checksum = 0;
};

Outcome decode(std::string_view file, bool table, std::size_t read_block,
               std::size_t read_chunk = static_cast<std::size_t>(-1)) {
  using namespace detamp;
  MemorySource src(file, read_chunk);
  MemorySink sink(OUTPUT_CAP);
  Reader in(src, read_block);
  Writer out(sink);
  Outcome o;
  try {
    Header h = read_header(in, "IN");
    try {
      OutputName name = name_output(split_name(""), h.stored_name);
      report_text("IN", name.name, false, h);
    } catch (const Failure&) {
    }
    if (table) {
      TableDecoder(h).restore(in, out);
    } else {
      Decoder d(in, h);
      restore_by_walk(d, out);
    }
    out.flush_output();
  } catch (const Failure& f) {
    o.failure = f.message;
  }
  o.checksum = out.checksum();
  o.bytes = sink.data();
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);
  Outcome walk = decode(file, false, 1 + size % 7);
  // Reads of 8 to 68 bytes make the table decoder go from block to block
  // both on its fast path and on its slow one.
  Outcome table = decode(file, true, detamp::BLOCK_SIZE, 8 + size % 61);
  // After a failure the sum is of no use, so only a finished run compares it.
  if (walk.bytes != table.bytes || walk.failure != table.failure ||
      (walk.failure.empty() && walk.checksum != table.checksum)) {
    std::abort();
  }
  return 0;
}
