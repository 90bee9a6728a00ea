// The squeezer: makes squeezed files for the tests, the fuzz corpus, the
// benchmark and the demonstration. Test support only; it is not installed.
//
// squeeze() runs the run-length layer (a run of three or more equal bytes
// becomes byte, REPEAT_MARK, count, split into pieces of at most 255; a
// literal 0x90 becomes 0x90, 0) and Huffman codes the symbols and END_SYMBOL
// with a tree of at most 256 nodes, root first, behind a plain or a dated
// header. The lower-level routines make files that squeeze() never would:
// any symbol sequence, any tree, any node count word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "unsqueeze/format.h"

namespace squeezer {

struct Options {
  detamp::HeaderKind kind = detamp::HeaderKind::dated;
  std::string stored_name = "DATA.TXT";
  std::string skipped_text;  // dated header only
  std::string comment;       // dated header only
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  std::optional<std::uint16_t> checksum;  // instead of the true sum
};

// The 16-bit sum of the bytes.
std::uint16_t sum16(std::string_view bytes);

// Packs a date and time the way the header stores them.
std::uint16_t pack_date(int year, int month, int day);
std::uint16_t pack_time(int hour, int minute, int second);

// The run-length layer: the symbols (0 to 255) for the bytes.
std::vector<int> run_length(std::string_view bytes);

// A squeezed file holding the bytes.
std::string squeeze(std::string_view bytes, const Options& options = {});

// A squeezed file coding the given symbols (0 to 255) and then END_SYMBOL,
// with a Huffman tree built for them; the checksum is options.checksum or 0.
std::string squeeze_symbols(const std::vector<int>& symbols, const Options& options = {});

// The header for the options, up to and including the checksum, date and
// time words (for a plain header: magic, checksum, stored name).
std::string header_prefix(const Options& options, std::uint16_t checksum);

// A whole file from its parts: header, node count word (the number of nodes
// unless given), nodes, coded data.
std::string make_file(const Options& options, std::uint16_t checksum,
                      const std::vector<detamp::Node>& nodes, std::string_view coded,
                      std::optional<std::uint16_t> count_word = std::nullopt);

}  // namespace squeezer
