// Searching standard input for the lines that match: on the calling thread
// alone, or for a large input on several threads, with the same output.
//
//   search       the whole input, on up to a given number of threads
//   searchalone  the rest of the input, on the calling thread
//   eachmatch    the matching lines of a text of whole lines, numbered
//   putmatch     one matching line as find writes it
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "library/utils.h"
#include "tools/find/match.h"

namespace findtool {

// Sizes of the pieces a search on several threads cuts its input into.
// Tests make them small, so that a short text meets every edge of them.
struct Pieces {
  std::size_t stretch = 1 << 17;  // bytes of a regular file a thread reads and searches at once
  std::size_t block = 1 << 17;    // bytes of a pipe the reader hands to a searcher at once
  // Bytes of matches, numbered, a piece keeps until its turn to be written:
  // more than its own bytes, so that a piece most of whose lines match
  // need not wait.
  std::size_t held = 3 << 16;
  // Bytes of matches the pieces of a regular file keep together until their
  // turn: they, not the number of pieces, bound how far the search runs
  // ahead of the output, so that pieces with few matches run far ahead.
  std::size_t pool = 8 << 20;
  // Pieces a thread may search ahead of the first not yet written: a piece
  // without matches costs only its place, so that a thread held up on its
  // piece holds up no other for long.
  std::size_t window = 1 << 12;
};

// Writes the lines of standard input that hold a match, each numbered by
// its place in the input, in order. A regular file is read in stretches at
// their offsets, a pipe by blocks that one reader hands to the searchers;
// one thread, an input of less than two pieces, or a pipe searched by a
// quick searcher is searched as searchalone does.
void search(Searcher& searcher, unsigned threads, const Pieces& pieces = {});

// Reads standard input to its end and writes its matching lines, numbering
// them on from n; leaves n at the number of the last line.
void searchalone(Searcher& searcher, std::int64_t& n);

// Calls put(number, start, end) for each line [start, end) of [first, last)
// that holds a match, numbering the lines on from n, until put says false;
// leaves n at the number of the last line put and first after it, the
// lines after it not counted. The text is whole lines, each ending with
// '\n'. False when put stopped it.
template <class Put>
bool eachmatch(Searcher& searcher, const unsigned char*& first, const unsigned char* last,
               std::int64_t& n, Put put) {
  for (;;) {
    const unsigned char* start = searcher.findline(first, last);
    if (start == last) return true;
    n += toollib::lineends({first, start});
    auto end = static_cast<const unsigned char*>(
                   std::memchr(start, '\n', static_cast<std::size_t>(last - start))) +
               1;
    ++n;
    if (!put(n, start, end)) return false;
    first = end;
  }
}

// Numbers are right-aligned in this many columns.
inline constexpr int NUMBER_WIDTH = 3;

// Writes line [start, end), number n, to standard output.
void putmatch(std::int64_t n, const unsigned char* start, const unsigned char* end);

}  // namespace findtool
