// read_header: reads and checks the header and the decode tree.
//
// On success the reader stands at the first coded byte. A bad file throws
// Failure with its message, naming the input as given:
// - a first word other than MAGIC_PLAIN or MAGIC_DATED: not squeezed;
// - a node count outside 0..MAX_NODES, a child index at or past the node
//   count, or a leaf below END_SYMBOL's: invalid decode tree;
// - a header text of more than MAX_HEADER_TEXT bytes, or an input that ends
//   inside a header text: refused as well, since the rest of the header would
//   be read from the wrong place.
// The checks all come before any output exists.
#pragma once

#include <string_view>

#include "unsqueeze/format.h"
#include "unsqueeze/reader.h"

namespace detamp {

Header read_header(Reader& in, std::string_view input_name);

}  // namespace detamp
