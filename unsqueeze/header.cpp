/*
 * Takes the header fields from the reader strictly in file order, so every read also positions the
 * next one. The first word selects where the checksum stands and whether the dated fields follow
 * the name. Each child of the tree is checked as it is stored, which lets the decoders index the
 * node table without range checks.
 */
#include "unsqueeze/header.h"

#include <cstdint>
#include <string>

#include "unsqueeze/failure.h"
#include "unsqueeze/messages.h"

namespace detamp {

namespace {

// Reads a text up to and including its ending zero byte.
std::string read_text(Reader& in, std::string_view input_name) {
  std::string text;
  for (;;) {
    int c = in.get_byte();
    if (c < 0) throw Failure(messages::header_cut_short(input_name));
    if (c == 0) return text;
    // Tested after the zero byte, so a text of exactly 255 bytes passes and a 256th byte is
    // refused.
    if (text.size() == MAX_HEADER_TEXT) throw Failure(messages::header_text_too_long(input_name));
    text += static_cast<char>(c);
  }
}

// The lowest leaf, -257, gives ~(-257) = 256, END_SYMBOL; anything lower would be a symbol past
// it.
bool valid_child(std::int16_t child, int node_count) {
  return child >= END_LEAF && child < node_count;
}

}  // namespace

Header read_header(Reader& in, std::string_view input_name) {
  Header h;
  int magic = in.get_word();
  if (magic == MAGIC_PLAIN) {
    h.kind = HeaderKind::plain;
  } else if (magic == MAGIC_DATED) {
    h.kind = HeaderKind::dated;
  } else {
    throw Failure(messages::not_squeezed(input_name));
  }

  if (h.kind == HeaderKind::plain) h.checksum = static_cast<std::uint16_t>(in.get_word());
  h.stored_name = read_text(in, input_name);
  if (h.kind == HeaderKind::dated) {
    read_text(in, input_name);  // the skipped text
    h.comment = read_text(in, input_name);
    in.get_byte();  // the skipped byte
    h.checksum = static_cast<std::uint16_t>(in.get_word());
    h.date = static_cast<std::uint16_t>(in.get_word());
    h.time = static_cast<std::uint16_t>(in.get_word());
  }

  // The count is a signed word: 0x8000 and above are negative and refused.
  int count = static_cast<std::int16_t>(in.get_word());
  if (count < 0 || count > MAX_NODES) throw Failure(messages::invalid_tree(input_name));
  h.node_count = count;
  // With a count of 0 the root has two END_LEAF children, so the first coded bit ends the data.
  h.nodes[0] = Node{};
  for (int i = 0; i < count; ++i) {
    for (auto& child : h.nodes[i].child) {
      child = static_cast<std::int16_t>(in.get_word());
      if (!valid_child(child, count)) throw Failure(messages::invalid_tree(input_name));
    }
  }
  return h;
}

}  // namespace detamp
