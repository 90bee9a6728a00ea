#include "unsqueeze/table_decoder.h"

#include <cstring>

#include "unsqueeze/failure.h"
#include "unsqueeze/messages.h"

namespace detamp {

namespace {

constexpr std::uint64_t TABLE_MASK = (std::uint64_t{1} << TableDecoder::TABLE_BITS) - 1;
// A refill leaves at least this many bits in the buffer...
constexpr unsigned REFILLED_BITS = 56;
// ...enough for this many lookups before the next one.
constexpr unsigned LOOKUPS_PER_REFILL = REFILLED_BITS / TableDecoder::TABLE_BITS;

// Eight input bytes as one word, the first in the low bits.
std::uint64_t load_le64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (unsigned k = 0; k < 8; ++k) v |= std::uint64_t{p[k]} << (8 * k);
  return v;
}

// Tops a bit buffer up to 56 or more bits from the eight bytes at p. The bits
// above nbits hold the bytes that follow, so the next refill, or a fetch of
// a single byte, puts the same bits there again.
void refill(std::uint64_t& bits, unsigned& nbits, const unsigned char*& p) {
  bits |= load_le64(p) << nbits;
  p += (63 - nbits) >> 3;
  nbits |= REFILLED_BITS;
}

}  // namespace

TableDecoder::TableDecoder(const Header& header)
    : nodes_(header.nodes),
      steps_(std::size_t{1} << TABLE_BITS),
      symbols_(std::size_t{1} << TABLE_BITS) {
  // read_header has checked that every child index is below the node count,
  // so the walks below stay inside the tree.
  for (std::size_t index = 0; index < steps_.size(); ++index) {
    std::uint8_t bits = 0, flags = 0;
    Symbols& got = symbols_[index];
    int node = 0;
    for (unsigned pos = 0; pos < TABLE_BITS;) {
      int child = nodes_[static_cast<std::size_t>(node)].child[(index >> pos++) & 1];
      if (child >= 0) {
        node = child;
        continue;
      }
      int symbol = ~child;
      bits = static_cast<std::uint8_t>(pos);
      node = 0;
      if (symbol == END_SYMBOL) {
        flags |= ENDS;
        break;
      }
      if (symbol == REPEAT_MARK) flags |= HAS_MARK;
      got.symbol[got.count++] = static_cast<std::uint8_t>(symbol);
      if (got.count == MAX_SYMBOLS) break;
    }
    // A code longer than the table: the walk starts over from the root.
    if (got.count == 0 && flags == 0) flags = LONG;
    steps_[index] = static_cast<std::uint8_t>(bits | flags);
  }
}

// The state of one restoring run: the bit buffer over the reader's block, the
// writer's free room and the run-length layer. The input and output
// positions are kept here and handed back to the reader and the writer
// before anything else may look at them.
class TableDecoder::Run {
 public:
  Run(const TableDecoder& decoder, Reader& in, Writer& out)
      : steps_(decoder.steps_.data()),
        symbols_(decoder.symbols_.data()),
        nodes_(decoder.nodes_),
        in_(in),
        out_(out) {
    take_room();
  }

  void restore() {
    for (;;) {
      if (slow_step(plain_run())) return;
    }
  }

 private:
  static constexpr std::size_t NO_ENTRY = ~std::size_t{0};

  // Decodes entries that are plain runs of byte symbols, eight input bytes at
  // a time, and returns the index of the first entry that is not one, or
  // NO_ENTRY when fewer than eight bytes are left in the block. The state is
  // copied into locals so that it stays in registers whatever the compiler
  // makes of the slow paths.
  std::size_t plain_run() {
    const std::uint8_t* const steps = steps_;
    const Symbols* const symbols = symbols_;
    const unsigned char* const end = end_;
    const unsigned char* p = p_;
    std::uint64_t bits = bits_;
    unsigned nbits = nbits_;
    unsigned char* o = o_;
    unsigned char* ostop = ostop_;
    std::size_t found = NO_ENTRY;
    while (found == NO_ENTRY && end - p >= 8) {
      refill(bits, nbits, p);
      for (unsigned k = 0; k < LOOKUPS_PER_REFILL; ++k) {
        std::size_t index = bits & TABLE_MASK;
        unsigned step = steps[index];
        if (step > BITS) {
          found = index;
          break;
        }
        // The writer's buffer has room past the block for these stores.
        std::memcpy(o, &symbols[index], sizeof(Symbols));
        o += symbols[index].count;
        bits >>= step;
        nbits -= step;
      }
      // The stores of those lookups reach at most this far past the end of
      // the writer's block.
      static_assert(LOOKUPS_PER_REFILL * sizeof(Symbols) <= Writer::SLACK);
      if (o >= ostop) {
        o_ = o;
        give_room();
        take_room();
        o = o_;
        ostop = ostop_;
      }
    }
    p_ = p;
    bits_ = bits;
    nbits_ = nbits;
    o_ = o;
    return found;
  }

  void take_block(std::span<const unsigned char> block) {
    base_ = p_ = block.data();
    end_ = p_ + block.size();
  }
  void take_room() {
    o_ = out_.cursor();
    ostop_ = o_ + out_.room();
  }
  // Hands the bytes stored at o_ over to the writer, which writes out the
  // blocks they fill. They are all byte symbols, so the last of them is the
  // byte a repeat repeats.
  void give_room() {
    unsigned char* const taken = out_.cursor();  // o_ at the last take_room
    if (o_ != taken) last_ = o_[-1];
    out_.advance(static_cast<std::size_t>(o_ - taken));
  }

  // The next bit, as the walk takes it: a new byte when the buffer is empty,
  // and a new block when that one is used up.
  unsigned next_bit() {
    if (nbits_ == 0) {
      if (p_ == end_) {
        in_.consume(static_cast<std::size_t>(p_ - base_));
        take_block(in_.block());
        if (p_ == end_) throw Failure(messages::read_error());
      }
      bits_ = *p_++;
      nbits_ = 8;
    }
    unsigned bit = static_cast<unsigned>(bits_ & 1);
    bits_ >>= 1;
    --nbits_;
    return bit;
  }

  // Where plain_run stopped: the entry at index, which is not a plain run of
  // byte symbols, or, for NO_ENTRY, one symbol walked from the root bit by
  // bit. True at the end of the data.
  bool slow_step(std::size_t index) {
    give_room();
    return (index == NO_ENTRY ? walk() : take_entry(index)) || count_and_go_on();
  }

  // Puts the symbols of a table entry through the run-length rules; a long
  // code is walked from the root instead. True at the end of the data.
  bool take_entry(std::size_t index) {
    unsigned step = steps_[index];
    if (step & LONG) return walk();
    bits_ >>= step & BITS;
    nbits_ -= step & BITS;
    const Symbols& got = symbols_[index];
    for (unsigned k = 0; k < got.count; ++k) put_symbol(got.symbol[k]);
    return (step & ENDS) != 0 && finish();
  }

  // A REPEAT_MARK still waiting for its count gets it at once, so that the
  // fast loop only ever starts at a plain symbol.
  bool count_and_go_on() {
    while (mark_pending_) {
      if (end_ - p_ >= 8) refill(bits_, nbits_, p_);
      bool ended = nbits_ >= TABLE_BITS ? take_entry(bits_ & TABLE_MASK) : walk();
      if (ended) return true;
    }
    take_room();
    return false;
  }

  bool walk() {
    int node = 0;
    for (;;) {
      int child = nodes_[static_cast<std::size_t>(node)].child[next_bit()];
      if (child >= 0) {
        node = child;
        continue;
      }
      int symbol = ~child;
      if (symbol == END_SYMBOL) return finish();
      put_symbol(symbol);
      return false;
    }
  }

  // The run-length rules of next_byte, for one symbol.
  void put_symbol(int s) {
    if (mark_pending_) {
      mark_pending_ = false;
      if (s == 0) {
        out_.put_byte(REPEAT_MARK);
      } else {
        out_.put_run(last_, s == 1 ? 1 : static_cast<std::size_t>(s) - 1);
      }
    } else if (s == REPEAT_MARK) {
      mark_pending_ = true;
    } else {
      last_ = static_cast<unsigned char>(s);
      out_.put_byte(s);
    }
  }

  // The reader goes on after the byte that held END_SYMBOL's last bit. A
  // mark still waiting for its count is dropped with the end.
  bool finish() {
    in_.consume(static_cast<std::size_t>(p_ - base_) - nbits_ / 8);
    return true;
  }

  const std::uint8_t* steps_;
  const Symbols* symbols_;
  const std::array<Node, MAX_NODES>& nodes_;
  Reader& in_;
  Writer& out_;
  // The reader's block, taken when the first bit is needed.
  const unsigned char* base_ = nullptr;
  const unsigned char* p_ = nullptr;     // its first byte not in the buffer
  const unsigned char* end_ = nullptr;
  std::uint64_t bits_ = 0;  // code bits not yet used, the next one lowest
  unsigned nbits_ = 0;
  unsigned char* o_ = nullptr;      // the writer's next free byte
  unsigned char* ostop_ = nullptr;  // where its block is full
  unsigned char last_ = 0;  // a mark at the very start repeats byte 0x00
  bool mark_pending_ = false;
};

void TableDecoder::restore(Reader& in, Writer& out) const { Run(*this, in, out).restore(); }

}  // namespace detamp
