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
// The most copies a count makes: a count is a byte symbol.
constexpr std::size_t MAX_REPEAT = 254;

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

// The copies a count symbol makes of the byte before its mark: n in all with
// that byte, and a count of 1 acts as 2.
std::size_t copies(int count) { return count == 1 ? 1 : static_cast<std::size_t>(count) - 1; }

}  // namespace

TableDecoder::TableDecoder(const Header& header)
    : nodes_(header.nodes),
      steps_(std::size_t{1} << TABLE_BITS),
      symbols_(std::size_t{1} << TABLE_BITS),
      marks_(std::size_t{1} << TABLE_BITS),
      firsts_(std::size_t{1} << TABLE_BITS) {
  // read_header has checked that every child index is below the node count,
  // so the walks below stay inside the tree.
  for (std::size_t index = 0; index < steps_.size(); ++index) {
    Symbols& got = symbols_[index];
    Mark& mark = marks_[index];
    std::uint8_t bits = 0, flags = 0;  // bits: those of the symbols taken
    bool counting = false;             // a mark waits for its count
    unsigned markbits = 0;             // the bits up to and with that mark
    int node = 0;
    for (unsigned pos = 0; pos < TABLE_BITS;) {
      int child = nodes_[static_cast<std::size_t>(node)].child[(index >> pos++) & 1];
      if (child >= 0) {
        node = child;
        continue;
      }
      int symbol = ~child;
      node = 0;
      if (firsts_[index].bits == 0) firsts_[index] = {static_cast<std::int16_t>(symbol),
                                                      static_cast<std::uint8_t>(pos)};
      if (symbol == END_SYMBOL) {
        flags |= ENDS;
        break;
      }
      if (counting) {
        // A mark is taken only with its count.
        bits = static_cast<std::uint8_t>(pos);
        counting = false;
        flags |= MARKED;
        if (symbol != 0) {
          mark.repeat = static_cast<std::uint8_t>(copies(symbol));
          mark.ends_literal = false;
          break;  // the copies come after every byte of the entry
        }
        got.symbol[got.count++] = REPEAT_MARK;
        mark.ends_literal = true;
      } else if (symbol == REPEAT_MARK) {
        counting = true;
        markbits = pos;
        continue;
      } else {
        bits = static_cast<std::uint8_t>(pos);
        got.symbol[got.count++] = static_cast<std::uint8_t>(symbol);
        mark.last = static_cast<std::uint8_t>(symbol);
        mark.sets_last = true;
        mark.ends_literal = false;
      }
      if (got.count == MAX_SYMBOLS) break;
    }
    // A mark whose count lies beyond the bits ends the entry.
    if (counting && (flags & ENDS) == 0) {
      bits = static_cast<std::uint8_t>(markbits);
      flags |= MARKED;
      mark.open = true;
    }
    // A code longer than the table: the walk starts over from the root.
    if (bits == 0 && flags == 0) flags = LONG;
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
        marks_(decoder.marks_.data()),
        firsts_(decoder.firsts_.data()),
        nodes_(decoder.nodes_),
        in_(in),
        out_(out) {
    take_room();
  }

  // A mark walked the slow way gets its count at once, so that the fast
  // loop only ever starts at a symbol of its own.
  void restore() {
    for (;;) {
      fast_run();
      give_room();
      bool ended = walk();
      while (!ended && mark_pending_) ended = walk();
      take_room();
      if (ended) return;
    }
  }

 private:
  // Decodes table entries, eight input bytes at a time, up to the first that
  // goes the slow way, or until fewer than eight bytes are left in the block.
  // The state is copied into locals so that it stays in registers whatever
  // the compiler makes of the slow paths.
  static constexpr std::size_t NO_ENTRY = ~std::size_t{0};

  void fast_run() {
    const std::uint8_t* const steps = steps_;
    const Symbols* const symbols = symbols_;
    const Mark* const marks = marks_;
    const First* const firsts = firsts_;
    const unsigned char* const end = end_;
    const unsigned char* p = p_;
    std::uint64_t bits = bits_;
    unsigned nbits = nbits_;
    unsigned char* o = o_;
    unsigned char* ostop = ostop_;
    // The byte a repeat copies is o[-1], unless o is at lit: then it is
    // litlast (the start of the room counts as such a place).
    unsigned char* lit = o;
    unsigned char litlast = last_;
    bool slow = false;
    bool pending = false;  // a mark's count is left to the slow way
    while (!slow && end - p >= 8) {
      refill(bits, nbits, p);
      std::size_t marked = NO_ENTRY;
      for (unsigned k = 0; k < LOOKUPS_PER_REFILL; ++k) {
        std::size_t index = bits & TABLE_MASK;
        unsigned step = steps[index];
        if (step > BITS) {
          marked = index;
          break;
        }
        // The writer's buffer has room past the block for these stores.
        std::memcpy(o, &symbols[index], sizeof(Symbols));
        o += symbols[index].count;
        bits >>= step;
        nbits -= step;
      }
      // An entry that is not plain is taken here, outside the loop above,
      // which stays as short as it was without marks: its bytes, then the
      // mark's count from the entry or from the bits after it.
      if (marked != NO_ENTRY) {
        unsigned step = steps[marked];
        const Mark& mark = marks[marked];
        if ((step & (ENDS | LONG)) != 0) {
          slow = true;
        } else {
          unsigned char last = mark.sets_last ? mark.last : last_before(o, lit, litlast);
          std::memcpy(o, &symbols[marked], sizeof(Symbols));
          o += symbols[marked].count;
          bits >>= step & BITS;
          nbits -= step & BITS;
          std::size_t repeat = mark.repeat;
          bool literal = mark.ends_literal;
          if (mark.open) {
            if (nbits < TABLE_BITS && end - p >= 8) refill(bits, nbits, p);
            const First& count = firsts[bits & TABLE_MASK];
            // A count whose bits are not all there yet, a long one and the
            // end after a mark are walked the slow way.
            pending = nbits < TABLE_BITS || count.bits == 0 || count.symbol == END_SYMBOL;
            if (!pending) {
              bits >>= count.bits;
              nbits -= count.bits;
              literal = count.symbol == 0;
              repeat = literal ? 0 : copies(count.symbol);
              *o = REPEAT_MARK;
              o += literal;
            }
          }
          if (literal) {
            lit = o;
            litlast = last;
          } else if (!pending) {
            std::memset(o, last, repeat);
            o += repeat;
          }
          slow = pending;
        }
      }
      // The stores of those lookups reach at most this far past the end of
      // the writer's block.
      static_assert(LOOKUPS_PER_REFILL * sizeof(Symbols) + 1 + MAX_REPEAT <= Writer::SLACK);
      if (o >= ostop) {
        litlast = last_before(o, lit, litlast);
        o_ = o;
        give_room();
        take_room();
        o = lit = o_;
        ostop = ostop_;
      }
    }
    p_ = p;
    bits_ = bits;
    nbits_ = nbits;
    last_ = last_before(o, lit, litlast);
    o_ = o;
    mark_pending_ = pending;
  }

  // The byte a repeat at o would copy.
  static unsigned char last_before(const unsigned char* o, const unsigned char* lit,
                                   unsigned char litlast) {
    return o == lit ? litlast : o[-1];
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
  // blocks they fill.
  void give_room() { out_.advance(static_cast<std::size_t>(o_ - out_.cursor())); }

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

  // One symbol walked from the root bit by bit and put through the
  // run-length rules. True at the end of the data.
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
        out_.put_run(last_, copies(s));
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
  const Mark* marks_;
  const First* firsts_;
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
