// The merge of up to MERGE_WIDTH sorted runs, shared by the merges of run
// files (each read by a toollib::LineReader) and by the first merges, which
// take their five runs straight from memory. A source hands out its lines in
// order as views that stay valid until its next call; the merge keeps each
// source's current line with its key's prefix (its slot) and a heap of the
// sources that still have one.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "tools/sort/key.h"
#include "tools/sort/runsort.h"
#include "tools/sort/sort.h"

namespace sorttool {

// A sorted run still in memory: its lines in table order, with the prefixes
// the run sort worked out.
class MemorySource {
 public:
  MemorySource() = default;
  explicit MemorySource(std::span<const Keyed> lines) : lines_(lines) {}
  bool next(Keyed& line) {
    if (at_ == lines_.size()) return false;
    line = lines_[at_++];
    return true;
  }

 private:
  std::span<const Keyed> lines_;
  std::size_t at_ = 0;
};

using Slots = std::array<Keyed, MERGE_WIDTH + 1>;
using Heap = std::array<int, MERGE_WIDTH + 1>;

// Takes the next line of source into slot; false when there is none.
template <class Source>
bool fill(Key key, Source& source, Keyed& slot) {
  if (!source.next(slot.line)) return false;
  slot.prefix = keyprefix(key, slot.line);
  return true;
}

inline bool fill(Key, MemorySource& source, Keyed& slot) { return source.next(slot); }

// Restores heap order after heap[1] has changed. A parent whose key equals a
// child's stays; of two equal children the left one is taken.
inline void siftdown(Key key, Heap& heap, int n, const Slots& slot) {
  int i = 1;
  int j = 2;
  while (j <= n) {
    if (j < n && keycmp(key, slot[heap[j]], slot[heap[j + 1]]) > 0) ++j;
    if (keycmp(key, slot[heap[i]], slot[heap[j]]) <= 0) break;
    std::swap(heap[i], heap[j]);
    i = j;
    j = 2 * i;
  }
}

// Merges the runs of input (at most MERGE_WIDTH) into out (a
// toollib::BlockWriter, or anything else with put). The first lines
// are ordered by the run sort, which leaves a heap; then the smallest line
// is written and replaced by the next of its run, or, when that run is done,
// by the last heap entry.
template <class Source, class Output>
void mergeruns(Key key, std::span<Source> input, Output& out) {
  Slots slot;
  Heap heap{};
  int n = 0;
  for (std::size_t k = 1; k <= input.size(); ++k)
    if (fill(key, input[k - 1], slot[k])) heap[static_cast<std::size_t>(++n)] = static_cast<int>(k);
  linesort(key, std::span<int>(heap), n, [&slot](int k) { return slot[static_cast<std::size_t>(k)]; });
  while (n >= 1) {
    auto k = static_cast<std::size_t>(heap[1]);
    out.put(slot[k].line);
    if (!fill(key, input[k - 1], slot[k])) heap[1] = heap[static_cast<std::size_t>(n--)];
    siftdown(key, heap, n, slot);
  }
}

}  // namespace sorttool
