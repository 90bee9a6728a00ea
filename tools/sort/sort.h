// The parts of sort shared by its run phase, its merge phase and its body.
//
// The algorithm is sequential in its definition: runs are read, sorted and
// written one after another, then merged five at a time, oldest first. Its
// work is scheduled on the worker threads sort could start (none at all
// leaves it to the main thread), since the runs are independent, and so are
// the merges whose inputs are complete. The output bytes and the run numbers
// are those of the sequential order whatever the schedule, and a failure is
// one the sequential algorithm meets too, of the same kind: the first in the
// sequential order among those the schedule met. Where the schedule meets a
// limit at another point than one step at a time would (a file-size limit
// reached by a group's merged output rather than by its first run's file),
// that point is reported. Only the carriers differ: the five runs of each
// first merge are merged straight from memory into one run file, never
// written to files of their own, the merge before the last streams into
// the last through memory, and the last writes standard output, not a last
// run file to be copied there. Worker threads reach run files through the host
// alone (the library's descriptor table belongs to the main thread), each
// with blocks of its own.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "library/streams.h"
#include "library/text.h"

namespace sorttool {

inline constexpr long RUN_TEXT_SIZE = 10000;  // cells of a run's text
// A run takes a further line only while its next free cell is below this.
inline constexpr long RUN_TEXT_LIMIT = RUN_TEXT_SIZE - toollib::STRING_CAPACITY;
inline constexpr int RUN_LINE_LIMIT = 300;  // most lines in one run
inline constexpr int MERGE_WIDTH = 5;       // most runs merged at once

// The key: the characters at startpos..endpos of a line, from 1.
struct Key {
  std::size_t startpos = 1;
  std::size_t endpos = 100;
};

namespace detail {

// The index of the first byte where a and b differ, both at least n long,
// or n when they agree: eight bytes at a time, the differing byte found from
// the lowest set bit of their difference (bytes load little-end first).
inline std::size_t mismatch(const char* a, const char* b, std::size_t n) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

inline int code(char b) {
  auto u = static_cast<unsigned char>(b);
  return u == 0 ? toollib::NUL_MARK : u;
}

inline std::string_view keyof(Key key, std::string_view line) {
  std::size_t first = key.startpos - 1;
  if (first >= line.size()) return {};
  return line.substr(first, key.endpos - first);
}

}  // namespace detail

// -1 when p's key sorts first, +1 when q's does, 0 when the keys are equal.
// A key is the characters at startpos..endpos of a line (with its "\n"), cut
// short where the line ends; the first differing character decides, a NUL
// byte counting as NUL_MARK, and a key that ends first sorts first. Inline:
// it is the inner loop of both the run sort and the merge.
inline int keycmp(Key key, std::string_view p, std::string_view q) {
  std::string_view a = detail::keyof(key, p);
  std::string_view b = detail::keyof(key, q);
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = detail::mismatch(a.data(), b.data(), n);
  if (i < n) return detail::code(a[i]) < detail::code(b[i]) ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The first eight cells of line's key as a number whose order the keys
// follow: where two prefixes differ, keycmp orders the keys as they do. Each
// byte stands for itself and the room past the key's end is zero, so a key
// that ends first sorts first; a NUL byte, which sorts after every other,
// and all the cells past it are 0xFF. Equal prefixes decide nothing.
inline std::uint64_t keyprefix(Key key, std::string_view line) {
  constexpr std::uint64_t ONES = 0x0101010101010101;
  std::string_view k = detail::keyof(key, line);
  if (k.size() >= 8) {
    // Eight bytes, first byte highest; kept unless one of them is NUL.
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) word = word << 8 | static_cast<unsigned char>(k[i]);
    if (((word - ONES) & ~word & (ONES << 7)) == 0) return word;
  }
  std::size_t n = k.size() < 8 ? k.size() : 8;
  std::uint64_t prefix = 0;
  std::size_t i = 0;
  for (; i < n && k[i] != '\0'; ++i) prefix |= std::uint64_t{static_cast<unsigned char>(k[i])} << (56 - 8 * i);
  if (i < n) prefix |= ~std::uint64_t{0} >> (8 * i);
  return prefix;
}

// A line with its key's prefix, which decides most comparisons without
// reaching the line's bytes: what the run sort permutes and what the merge
// keeps of each source's current line.
struct Keyed {
  std::string_view line;
  std::uint64_t prefix = 0;  // keyprefix of line
};

// keycmp of the lines, decided by their prefixes where they differ.
inline int keycmp(Key key, const Keyed& a, const Keyed& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  return keycmp(key, a.line, b.line);
}

// The quicksort of table[lo..hi] (indexed from 1) with the entry at hi as
// pivot; view gives the line an entry designates, or the line with its
// prefix (Keyed), which orders the same but faster. The smaller part is
// sorted first. Its order of equal keys is part of sort's output.
template <class Entry, class View>
void sortrange(Key key, std::span<Entry> table, int lo, int hi, View view) {
  if (lo >= hi) return;
  auto at = [&](int k) { return view(table[static_cast<std::size_t>(k)]); };
  int i = lo;
  int j = hi;
  auto pivot = at(hi);
  do {
    while (i < j && keycmp(key, at(i), pivot) <= 0) ++i;
    while (j > i && keycmp(key, at(j), pivot) >= 0) --j;
    if (i < j) std::swap(table[static_cast<std::size_t>(i)], table[static_cast<std::size_t>(j)]);
  } while (i < j);
  std::swap(table[static_cast<std::size_t>(i)], table[static_cast<std::size_t>(hi)]);
  if (i - lo < hi - i) {
    sortrange(key, table, lo, i - 1, view);
    sortrange(key, table, i + 1, hi, view);
  } else {
    sortrange(key, table, i + 1, hi, view);
    sortrange(key, table, lo, i - 1, view);
  }
}

template <class Entry, class View>
void linesort(Key key, std::span<Entry> table, int n, View view) {
  sortrange(key, table, 1, n, view);
}

// The name of run file n: "stemp" and n in decimal.
std::string runname(std::int64_t n);

// Waits for the workers when it goes, before what their jobs use goes too.
template <class Pool>
struct Drain {
  Pool& workers;
  ~Drain() { workers.wait(); }
};

// What stops sort, found by whichever thread met it, as data: its kind, the
// run it concerns (its place in the sequential order) and, for a host
// failure or another exception, the text it came with.
struct Failure {
  enum Kind {
    CANNOT_CREATE,  // run file run could not be created
    CANNOT_OPEN,    // run file run could not be opened
    HOST,           // a host service failed on run file run: reason is its line
    MEMORY,         // no memory was left for the work on run
    OTHER,          // another exception on the work on run: reason is its text
  };
  Kind kind;
  std::int64_t run;
  std::string reason;
};

// The failures met. Only the one first in the sequential order is kept, and
// the main thread reports it once the work before it is done.
class Failures {
 public:
  void note(Failure failure);
  bool any() const;
  // Reports the failure kept, if any (and then does not return): the one
  // place its text is made.
  void raise() const;

 private:
  mutable std::mutex lock_;
  std::optional<Failure> first_;
};

// Does work on run; whatever it throws becomes a failure noted under run.
void attempt(std::int64_t run, Failures& failures, const std::function<void()>& work);

// Creates run file n (openwrite, then truncate); none, with the failure
// noted, when it cannot be created.
std::optional<toollib::BlockWriter> newrun(std::int64_t n, Failures& failures);

// How many jobs (groups of runs, merges) may be in progress or waiting at
// once, normally as many as keep the workers busy, once the longest line is
// known to be at least longest bytes. A job may hold up to five such lines,
// each in a buffer up to twice its size, so with long lines fewer jobs are
// allowed, down to one, and memory stays a small multiple of the longest
// line.
std::size_t jobsallowed(std::size_t normal, std::size_t longest);

class Workers;

struct RunPhase {
  std::int64_t runs;    // how many runs were made
  std::size_t longest;  // bytes of the longest line, its "\n" included
};

// Reads, sorts and writes every run of standard input. Each whole group of
// five, the first runs / MERGE_WIDTH groups, was merged straight from
// memory, group g into run runs + g, in the file of its first run; the rest
// are in their own run files.
RunPhase runphase(Key key, Workers& workers, Failures& failures);
// Does the merges still to do, the last of them into standard output.
// Returns the name of the run file still to be copied there when there was
// no last merge to do (a single run, or one group), else nothing.
std::string mergephase(Key key, const RunPhase& made, Workers& workers, Failures& failures);

// The body: the key from the command line, then the run and merge phases on
// as many workers as can be had, then the last run to standard output.
void sort();

}  // namespace sorttool
