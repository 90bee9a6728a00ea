// The parts of sort shared by its run phase, its merge phase and its body.
//
// The algorithm is sequential in its definition: runs are read, sorted and
// written one after another, then merged five at a time, oldest first. Its
// work is scheduled on several threads, since the runs are independent, and
// so are the merges whose inputs are complete. The output bytes and the run
// numbers are those of the sequential order, and so is the failure reported
// first. Only the carriers differ: the five runs of each first merge are
// merged straight from memory, never written to run files of their own, and
// the merge before the last streams into the last through memory. Worker
// threads reach run files through the host alone (the library's descriptor
// table belongs to the main thread), each with blocks of its own.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "library/text.h"

namespace sorttool {

inline constexpr long RUN_TEXT_SIZE = 10000;  // cells of a run's text
// A run takes a further line only while its next free cell is below this.
inline constexpr long RUN_TEXT_LIMIT = RUN_TEXT_SIZE - toollib::STRING_CAPACITY;
inline constexpr int RUN_LINE_LIMIT = 300;  // most lines in one run
inline constexpr int MERGE_WIDTH = 5;       // most runs merged at once
inline constexpr std::size_t FILE_BLOCK = 1 << 15;  // bytes per read or write of a run file

// The key positions, set once by the body before any run is read.
struct KeyRange {
  int startpos = 1;
  int endpos = 100;
};
extern KeyRange keyrange;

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

inline std::string_view key(std::string_view line) {
  auto first = static_cast<std::size_t>(keyrange.startpos - 1);
  if (first >= line.size()) return {};
  return line.substr(first, static_cast<std::size_t>(keyrange.endpos - keyrange.startpos) + 1);
}

}  // namespace detail

// -1 when p's key sorts first, +1 when q's does, 0 when the keys are equal.
// A key is the characters at startpos..endpos of a line (with its "\n"), cut
// short where the line ends; the first differing character decides, a NUL
// byte counting as NUL_MARK, and a key that ends first sorts first. Inline:
// it is the inner loop of both the run sort and the merge.
inline int keycmp(std::string_view p, std::string_view q) {
  std::string_view a = detail::key(p);
  std::string_view b = detail::key(q);
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = detail::mismatch(a.data(), b.data(), n);
  if (i < n) return detail::code(a[i]) < detail::code(b[i]) ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The quicksort of table[lo..hi] (indexed from 1) with the entry at hi as
// pivot; view gives the line an entry designates. The smaller part is
// sorted first. Its order of equal keys is part of sort's output.
template <class Entry, class View>
void sortrange(std::span<Entry> table, int lo, int hi, View view) {
  if (lo >= hi) return;
  auto at = [&](int k) { return view(table[static_cast<std::size_t>(k)]); };
  int i = lo;
  int j = hi;
  std::string_view pivot = at(hi);
  do {
    while (i < j && keycmp(at(i), pivot) <= 0) ++i;
    while (j > i && keycmp(at(j), pivot) >= 0) --j;
    if (i < j) std::swap(table[static_cast<std::size_t>(i)], table[static_cast<std::size_t>(j)]);
  } while (i < j);
  std::swap(table[static_cast<std::size_t>(i)], table[static_cast<std::size_t>(hi)]);
  if (i - lo < hi - i) {
    sortrange(table, lo, i - 1, view);
    sortrange(table, i + 1, hi, view);
  } else {
    sortrange(table, i + 1, hi, view);
    sortrange(table, lo, i - 1, view);
  }
}

template <class Entry, class View>
void linesort(std::span<Entry> table, int n, View view) {
  sortrange(table, 1, n, view);
}

// The name of run file n: "stemp" and n in decimal.
std::string runname(std::int64_t n);

// Waits for the workers when it goes, before what their jobs use goes too.
template <class Pool>
struct Drain {
  Pool& workers;
  ~Drain() { workers.wait(); }
};

// The failure that stops sort, found by whichever thread met it. Only the
// one first in the sequential order is kept, and the main thread reports it
// once the work before it is done: as a library message, or as a host
// failure ("name: reason").
class Failures {
 public:
  // order: the position of the failing step in the sequential algorithm.
  void note(std::int64_t order, std::string message, bool hostfailure);
  bool any() const;
  // Reports the failure kept, if any (and then does not return).
  void raise() const;

 private:
  mutable std::mutex lock_;
  bool any_ = false;
  std::int64_t order_ = 0;
  std::string message_;
  bool host_ = false;
};

class Workers;

// Reads, sorts and writes every run of standard input; returns how many
// runs it made. Each whole group of five, the first runs / MERGE_WIDTH
// groups, was merged straight from memory, group g into run runs + g; the
// rest are in their own run files.
std::int64_t runphase(Workers& workers, Failures& failures);
// Does the merges still to do until one run is left; returns its number.
std::int64_t mergephase(std::int64_t runs, Workers& workers, Failures& failures);

}  // namespace sorttool
