/*
 * Builds squeezed files wholly in memory. squeeze() fills in the checksum and turns bytes into
 * symbols, squeeze_symbols() counts these, has a Huffman tree built and packs the codes, and
 * make_file() joins header, node table and coded data. The node table and the codes come from one
 * pass over the same tree, so following the stored children bit by bit leads to the symbol each
 * code was written for.
 */
#include "tests/unsqueeze/squeezer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <queue>
#include <stdexcept>
#include <tuple>

namespace squeezer {

using detamp::END_SYMBOL;
using detamp::Node;
using detamp::REPEAT_MARK;

namespace {

// Low byte first, whatever the host's byte order: 0x1234 is written as 0x34, 0x12.
void put_word(std::string& s, std::uint16_t w) {
  s += static_cast<char>(w & 0xFF);
  s += static_cast<char>(w >> 8);
}

void put_text(std::string& s, std::string_view text) {
  // A zero byte ends the text in the file, so one inside it would shift every field after it.
  if (text.find('\0') != std::string_view::npos) throw std::invalid_argument("zero byte in text");
  s.append(text);
  s += '\0';
}

// A code of any length, least significant bit first.
struct Code {
  // Bit k of the code is bit k % 64 of words[k / 64]. One word is not enough: with 257 symbols and
  // very uneven counts a code can reach 256 bits.
  std::vector<std::uint64_t> words;
  unsigned length = 0;
};

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void put(const Code& code) {
    unsigned left = code.length;
    for (std::uint64_t w : code.words) {
      // Each word goes out in halves of at most 32 bits. put_bits() may still hold 7 bits, and 7 +
      // 32 fit its 64-bit accumulator, where a whole word would not.
      unsigned n = std::min(left, 32u);
      put_bits(w & 0xFFFFFFFFu, n);
      left -= n;
      if (left == 0) return;
      n = std::min(left, 32u);
      put_bits(w >> 32, n);
      left -= n;
      if (left == 0) return;
    }
  }
  // Call once after the last put(): it writes the bits still held, at most 7, as one byte whose
  // unused high bits are zero.
  void finish() {
    while (held_ > 0) {
      out_ += static_cast<char>(acc_ & 0xFF);
      acc_ >>= 8;
      held_ = held_ > 8 ? held_ - 8 : 0;
    }
  }

 private:
  void put_bits(std::uint64_t bits, unsigned n) {
    if (n == 0) return;
    acc_ |= (bits & ((std::uint64_t{1} << n) - 1)) << held_;
    held_ += n;
    while (held_ >= 8) {
      out_ += static_cast<char>(acc_ & 0xFF);
      acc_ >>= 8;
      held_ -= 8;
    }
  }
  std::string& out_;
  std::uint64_t acc_ = 0;
  unsigned held_ = 0;
};

struct Tree {
  std::vector<Node> nodes;              // root first; empty for the preset root
  std::array<Code, END_SYMBOL + 1> codes;
};

// Builds a Huffman tree over the symbols with a count above 0.
Tree build_tree(const std::array<std::uint64_t, END_SYMBOL + 1>& counts) {
  struct Item {
    std::uint64_t weight;
    // Unique to each item, so no two compare equal and the same counts give the same tree on every
    // run.
    int order;  // for a stable choice among equal weights
    int value;  // ~symbol for a leaf, else 1 + index into parts
    bool operator>(const Item& o) const {
      return std::tie(weight, order) > std::tie(o.weight, o.order);
    }
  };
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  int order = 0;
  for (int s = 0; s <= END_SYMBOL; ++s) {
    // ~s is -(s + 1), so leaves are negative (symbol 0 is -1) and inner items start at 1; the sign
    // alone tells them apart.
    if (counts[s] > 0) queue.push({counts[s], order++, ~s});
  }
  Tree t;
  if (queue.size() <= 1) {
    // Only END_SYMBOL: the preset root (-257, -257) codes it with one bit.
    t.codes[END_SYMBOL].words = {0};
    t.codes[END_SYMBOL].length = 1;
    return t;
  }
  std::vector<std::array<int, 2>> parts;  // children as Item values
  while (queue.size() > 1) {
    Item a = queue.top();
    queue.pop();
    Item b = queue.top();
    queue.pop();
    parts.push_back({a.value, b.value});
    // parts already holds the new pair, so its size is the pair's index plus 1. Each pass takes
    // two items and adds one, so 257 leaves give at most 256 nodes.
    queue.push({a.weight + b.weight, order++, static_cast<int>(parts.size())});
  }
  // Number the inner nodes breadth first from the root, so the root is node 0.
  std::vector<int> index(parts.size() + 1, -1);
  std::vector<int> bfs = {queue.top().value};
  index[static_cast<std::size_t>(bfs[0])] = 0;
  // bfs grows while it is walked, hence the index and the size read afresh on each pass.
  for (std::size_t i = 0; i < bfs.size(); ++i) {
    for (int child : parts[static_cast<std::size_t>(bfs[i] - 1)]) {
      if (child > 0) {
        index[static_cast<std::size_t>(child)] = static_cast<int>(bfs.size());
        bfs.push_back(child);
      }
    }
  }
  t.nodes.resize(bfs.size());
  std::vector<Code> node_code(bfs.size());
  // A parent comes before its children in bfs, so node_code[i] is complete when its turn comes;
  // the root's is the empty code.
  for (std::size_t i = 0; i < bfs.size(); ++i) {
    const auto& p = parts[static_cast<std::size_t>(bfs[i] - 1)];
    for (int bit = 0; bit < 2; ++bit) {
      Code c = node_code[i];
      // True at length 0 too, so the first bit gets a word to go into.
      if (c.length % 64 == 0) c.words.push_back(0);
      if (bit) c.words.back() |= std::uint64_t{1} << (c.length % 64);
      ++c.length;
      int child = p[static_cast<std::size_t>(bit)];
      if (child > 0) {
        int k = index[static_cast<std::size_t>(child)];
        t.nodes[i].child[bit] = static_cast<std::int16_t>(k);
        node_code[static_cast<std::size_t>(k)] = c;
      } else {
        t.nodes[i].child[bit] = static_cast<std::int16_t>(child);
        t.codes[static_cast<std::size_t>(~child)] = c;
      }
    }
  }
  return t;
}

}  // namespace

// Only the low 16 bits are kept: 258 bytes of 0xFF add up to 65790, which gives 254.
std::uint16_t sum16(std::string_view bytes) {
  std::uint32_t s = 0;
  for (unsigned char c : bytes) s += c;
  return static_cast<std::uint16_t>(s);
}

// Year since 1980 in the top seven bits, then four for the month and five for the day: 1985-06-15
// gives 2560 + 192 + 15 = 2767. Nothing is checked; a value too large for its field spills into
// the next.
std::uint16_t pack_date(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Seconds are stored halved, so an odd second is lost: 13:45:31 packs like 13:45:30.
std::uint16_t pack_time(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

std::vector<int> run_length(std::string_view bytes) {
  std::vector<int> out;
  out.reserve(bytes.size() + bytes.size() / 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t run = 1;
    while (i + run < bytes.size() && static_cast<unsigned char>(bytes[i + run]) == c) ++run;
    i += run;
    if (c == REPEAT_MARK) {
      // A literal 0x90 does not become the byte a repeat repeats, so a run of
      // them is coded one by one.
      for (std::size_t k = 0; k < run; ++k) {
        out.push_back(REPEAT_MARK);
        out.push_back(0);
      }
      continue;
    }
    while (run > 0) {
      // A run of 600 becomes pieces of 255, 255 and 90; one of 256 leaves a single byte, written
      // as it is.
      std::size_t piece = std::min<std::size_t>(run, 255);
      run -= piece;
      // Two equal bytes would grow to three symbols. The count here is thus never 0, which after
      // the mark means a literal 0x90.
      if (piece >= 3) {
        out.insert(out.end(), {c, REPEAT_MARK, static_cast<int>(piece)});
      } else {
        out.insert(out.end(), piece, c);
      }
    }
  }
  return out;
}

std::string header_prefix(const Options& o, std::uint16_t checksum) {
  std::string s;
  // A plain header has no place for skipped_text, comment, date or time, so these are ignored.
  if (o.kind == detamp::HeaderKind::plain) {
    put_word(s, detamp::MAGIC_PLAIN);
    put_word(s, checksum);
    put_text(s, o.stored_name);
    return s;
  }
  put_word(s, detamp::MAGIC_DATED);
  put_text(s, o.stored_name);
  put_text(s, o.skipped_text);
  put_text(s, o.comment);
  s += '\0';  // the skipped byte
  put_word(s, checksum);
  put_word(s, o.date);
  put_word(s, o.time);
  return s;
}

std::string make_file(const Options& o, std::uint16_t checksum, const std::vector<Node>& nodes,
                      std::string_view coded, std::optional<std::uint16_t> count_word) {
  std::string s = header_prefix(o, checksum);
  put_word(s, count_word.value_or(static_cast<std::uint16_t>(nodes.size())));
  for (const Node& n : nodes) {
    // Leaves are negative and go out in two's complement: -66, the leaf of 'A', becomes 0xFFBE.
    put_word(s, static_cast<std::uint16_t>(n.child[0]));
    put_word(s, static_cast<std::uint16_t>(n.child[1]));
  }
  s.append(coded);
  return s;
}

std::string squeeze_symbols(const std::vector<int>& symbols, const Options& o) {
  std::array<std::uint64_t, END_SYMBOL + 1> counts{};
  // at() throws std::out_of_range for a symbol below 0 or above END_SYMBOL.
  for (int s : symbols) ++counts.at(static_cast<std::size_t>(s));
  counts[END_SYMBOL] = 1;
  Tree t = build_tree(counts);
  std::string coded;
  coded.reserve(symbols.size() / 2);
  BitWriter bits(coded);
  for (int s : symbols) bits.put(t.codes[static_cast<std::size_t>(s)]);
  bits.put(t.codes[END_SYMBOL]);
  bits.finish();
  return make_file(o, o.checksum.value_or(0), t.nodes, coded);
}

std::string squeeze(std::string_view bytes, const Options& options) {
  Options o = options;
  // Summed over the original bytes, not the run-length symbols; a checksum set by the caller
  // stays, even a wrong one.
  if (!o.checksum) o.checksum = sum16(bytes);
  return squeeze_symbols(run_length(bytes), o);
}

}  // namespace squeezer
