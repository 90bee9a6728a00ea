// The run sort: the quicksort that orders a run's lines in memory, and the
// first lines of a merge.
#pragma once

#include <algorithm>
#include <span>
#include <utility>

#include "tools/sort/key.h"

namespace sorttool {

namespace detail {

// Whether table[lo..hi] is in order: no line's key sorts after the next's.
template <class Entry, class View>
bool rising(Key key, std::span<Entry> table, int lo, int hi, View view) {
  auto at = [&](int k) { return view(table[static_cast<std::size_t>(k)]); };
  for (int k = lo; k < hi; ++k)
    if (keycmp(key, at(k), at(k + 1)) > 0) return false;
  return true;
}

// Whether the keys of table[lo..hi] strictly fall: each sorts after the next.
template <class Entry, class View>
bool falling(Key key, std::span<Entry> table, int lo, int hi, View view) {
  auto at = [&](int k) { return view(table[static_cast<std::size_t>(k)]); };
  for (int k = lo; k < hi; ++k)
    if (keycmp(key, at(k), at(k + 1)) <= 0) return false;
  return true;
}

}  // namespace detail

// The quicksort of table[lo..hi] (indexed from 1) with the entry at hi as
// pivot; view gives the line an entry designates, or the line with its
// prefix (Keyed), which orders the same but faster. The smaller part is
// sorted first. Its order of equal keys is part of sort's output.
//
// A range already in order, each key not above the next (equal keys
// among them), is one the quicksort leaves as it is: its pivot is a
// largest key, so the first scan passes every line, nothing is swapped,
// the pivot stays at hi and lo..hi-1, again in order, is sorted the same
// way. So where the first scan passes every line and lo..hi-1 is in
// order, nothing moves, and the sort stops there rather than taking the
// range apart a line at a time: this is what makes keys already in order,
// and runs of equal keys (every range of them is in order), cost a scan
// rather than a scan for each line.
template <class Entry, class View>
void sortrange(Key key, std::span<Entry> table, int lo, int hi, View view) {
  if (lo >= hi) return;
  auto at = [&](int k) { return view(table[static_cast<std::size_t>(k)]); };
  int i = lo;
  int j = hi;
  auto pivot = at(hi);
  do {
    while (i < j && keycmp(key, at(i), pivot) <= 0) ++i;
    if (i == hi && detail::rising(key, table, lo, hi - 1, view)) return;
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

// table[1..n] in the quicksort's order. Lines whose keys strictly fall are
// reversed instead: no two of their keys are equal, so the one order the
// quicksort can leave them in, as every correct sort, is the rising one.
template <class Entry, class View>
void linesort(Key key, std::span<Entry> table, int n, View view) {
  if (n >= 2 && detail::falling(key, table, 1, n, view)) {
    std::reverse(table.begin() + 1, table.begin() + 1 + n);
    return;
  }
  // In order already: left as it is, as sortrange would, at one scan.
  if (detail::rising(key, table, 1, n, view)) return;
  sortrange(key, table, 1, n, view);
}

}  // namespace sorttool
