// The run sort: the quicksort that orders a run's lines in memory, and the
// first lines of a merge.
#pragma once

#include <span>
#include <utility>

#include "tools/sort/key.h"

namespace sorttool {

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

}  // namespace sorttool
