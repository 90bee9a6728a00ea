#include "unsqueeze/output.h"

#include <algorithm>

#include "unsqueeze/failure.h"
#include "unsqueeze/messages.h"

namespace detamp {

namespace {

// The bytes are added in 16-bit lanes, emptied before they can overflow, so
// that the compiler adds a whole vector of bytes per instruction.
std::uint32_t sum_of(const unsigned char* p, std::size_t n) {
  constexpr std::size_t LANES = 16;
  constexpr std::size_t ROUNDS = 257;  // 257 x 255 still fits in 16 bits
  std::uint32_t s = 0;
  while (n >= LANES) {
    std::size_t rounds = std::min(n / LANES, ROUNDS);
    std::uint16_t lane[LANES] = {};
    for (std::size_t r = 0; r < rounds; ++r, p += LANES)
      for (std::size_t k = 0; k < LANES; ++k) lane[k] = static_cast<std::uint16_t>(lane[k] + p[k]);
    for (std::uint16_t v : lane) s += v;
    n -= rounds * LANES;
  }
  for (std::size_t i = 0; i < n; ++i) s += p[i];
  return s;
}

}  // namespace

Writer::Writer(ByteSink& sink, std::size_t block_size)
    : sink_(sink), block_(block_size == 0 ? 1 : block_size), buffer_(block_ + SLACK) {}

void Writer::put_long_run(unsigned char byte, std::size_t count) {
  while (count > 0) {
    std::size_t k = std::min(count, block_ - held_);
    std::memset(buffer_.data() + held_, byte, k);
    held_ += k;
    count -= k;
    if (held_ == block_) write_block();
  }
}

void Writer::spill() {
  // With a block smaller than SLACK the bytes past it can fill more blocks.
  std::size_t done = 0;
  while (held_ - done >= block_) {
    emit(buffer_.data() + done, block_, messages::write_error_in_block);
    done += block_;
  }
  held_ -= done;
  std::memmove(buffer_.data(), buffer_.data() + done, held_);
}

void Writer::write_block() {
  std::size_t n = held_;
  held_ = 0;
  emit(buffer_.data(), n, messages::write_error_in_block);
}

void Writer::flush_output() {
  std::size_t n = held_;
  held_ = 0;
  if (n > 0) emit(buffer_.data(), n, messages::write_error_at_finish);
}

void Writer::emit(const unsigned char* p, std::size_t n, std::string (*error)()) {
  sum_ += sum_of(p, n);
  if (!sink_.write({p, n})) throw Failure(error());
  written_ += n;
}

std::uint16_t Writer::checksum() const {
  return static_cast<std::uint16_t>(sum_ + sum_of(buffer_.data(), held_));
}

}  // namespace detamp
