#include "unsqueeze/table_decoder.h"

#include <algorithm>
#include <cstring>

#include "unsqueeze/failure.h"
#include "unsqueeze/messages.h"

namespace detamp {

TableDecoder::TableDecoder(const Header& header) {
  // read_header has checked that every child index is below the node count,
  // so the walks below stay inside the first max(count, 1) nodes.
  std::size_t states = static_cast<std::size_t>(std::max(header.node_count, 1));
  table_.resize(states * 256);
  for (std::size_t start = 0; start < states; ++start) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      Entry& e = table_[start * 256 + byte];
      e = Entry{};
      std::size_t node = start;
      for (unsigned bit = 0; bit < 8; ++bit) {
        int child = header.nodes[node].child[(byte >> bit) & 1];
        if (child >= 0) {
          node = static_cast<std::size_t>(child);
          continue;
        }
        int symbol = ~child;
        node = 0;
        if (symbol == END_SYMBOL) {
          e.flags |= ENDS;
          break;
        }
        if (symbol == REPEAT_MARK) e.flags |= HAS_MARK;
        e.symbol[e.count++] = static_cast<std::uint8_t>(symbol);
        e.last = static_cast<std::uint8_t>(symbol);
      }
      e.next = static_cast<std::uint8_t>(node);
    }
  }
}

void TableDecoder::restore(Reader& in, Writer& out) const {
  std::size_t state = 0;
  bool mark_pending = false;
  unsigned char last = 0;  // a mark at the very start repeats byte 0x00
  for (;;) {
    auto block = in.block();
    if (block.empty()) throw Failure(messages::read_error());
    const unsigned char* p = block.data();
    const unsigned char* const end = p + block.size();
    while (p < end) {
      const Entry& e = table_[state * 256 + *p++];
      state = e.next;
      if (e.flags == 0 && !mark_pending) {
        // The writer keeps its buffer below one block between calls, so the
        // SLACK bytes always fit.
        std::memcpy(out.cursor(), e.symbol, sizeof e.symbol);
        out.advance(e.count);
        if (e.count > 0) last = e.last;
        continue;
      }
      for (unsigned k = 0; k < e.count; ++k) {
        unsigned char s = e.symbol[k];
        if (mark_pending) {
          mark_pending = false;
          if (s == 0) {
            out.put_byte(REPEAT_MARK);
          } else {
            out.put_run(last, s == 1 ? 1 : s - 1u);
          }
        } else if (s == REPEAT_MARK) {
          mark_pending = true;
        } else {
          last = s;
          out.put_byte(s);
        }
      }
      if (e.flags & ENDS) {
        // A mark still waiting for its count is dropped with the end.
        in.consume(static_cast<std::size_t>(p - block.data()));
        return;
      }
    }
    in.consume(block.size());
  }
}

}  // namespace detamp
