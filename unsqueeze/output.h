// Block-buffered output writer: put_byte, put_run and flush_output.
//
// Bytes are gathered in a buffer and written to the sink one full block per
// request, with one final request for the rest. The writer also keeps the
// 16-bit sum of every byte handed to it, which the finish compares with the
// stored checksum.
//
// A failed block write throws Failure with "\n detamp: write error\n"; a
// failed final write, with "\ndetamp: write error\n".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "unsqueeze/bytes.h"
#include "unsqueeze/format.h"

namespace detamp {

class Writer {
 public:
  // Room past the block end that the table decoder may scribble into.
  static constexpr std::size_t SLACK = 1088;
  // A run this short is stored whole, with one store of constant size.
  static constexpr std::size_t SHORT_RUN = 32;

  explicit Writer(ByteSink& sink, std::size_t block_size = BLOCK_SIZE);

  void put_byte(int value) {
    buffer_[held_++] = static_cast<unsigned char>(value);
    if (held_ == block_) write_block();
  }
  // Puts `count` copies of one byte. A short run is stored whole into the
  // room past the block, with one store of constant size.
  void put_run(unsigned char byte, std::size_t count) {
    if (count > SHORT_RUN) return put_long_run(byte, count);
    std::memset(cursor(), byte, SHORT_RUN);
    advance(count);
  }
  void flush_output();

  std::uint16_t checksum() const;
  std::uint64_t bytes_written() const { return written_; }

  // Direct access for the table decoder: it may store up to room() + SLACK
  // bytes at cursor(), then calls advance() with how many of them count.
  // Between calls the writer always holds less than one block, and its
  // buffer is SLACK bytes longer than a block, so those bytes always fit.
  unsigned char* cursor() { return buffer_.data() + held_; }
  std::size_t room() const { return block_ - held_; }
  void advance(std::size_t n) {
    held_ += n;
    if (held_ >= block_) spill();
  }

 private:
  void put_long_run(unsigned char byte, std::size_t count);
  void write_block();
  void spill();  // writes the full blocks and keeps the bytes past them
  void emit(const unsigned char* p, std::size_t n, std::string (*error)());

  ByteSink& sink_;
  std::size_t block_;
  Buffer buffer_;
  std::size_t held_ = 0;
  std::uint32_t sum_ = 0;       // of the bytes already written out
  std::uint64_t written_ = 0;   // bytes handed to the sink
};

}  // namespace detamp
