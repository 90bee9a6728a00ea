// The merge of up to MERGE_WIDTH sorted runs, shared by the merges of run
// files (each read by a toollib::LineReader), by the first merges, which
// take their five runs straight from memory, and by the merges carried in
// memory, whose sources are merges themselves. A source hands out its lines
// in order as views that stay valid until its next call; the merge keeps
// each source's current line with its key's prefix (its slot) and a heap of
// the sources that still have one.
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

// Of the children of heap[i] in a heap of n, the one siftdown takes: the
// smaller, the left one of two equal ones; past n when there is none.
inline int smallerchild(Key key, const Heap& heap, int n, const Slots& slot, int i) {
  int j = 2 * i;
  if (j < n && keycmp(key, slot[heap[j]], slot[heap[j + 1]]) > 0) ++j;
  return j;
}

// Restores heap order after heap[1] has changed, given the root's smaller
// child (smallerchild); true when the root stays. A parent whose key
// equals a child's stays.
inline bool siftdown(Key key, Heap& heap, int n, const Slots& slot, int child) {
  int i = 1;
  int j = child;
  while (j <= n && keycmp(key, slot[heap[i]], slot[heap[j]]) > 0) {
    std::swap(heap[i], heap[j]);
    i = j;
    j = smallerchild(key, heap, n, slot, i);
  }
  return i == 1;
}

// The heap merge of the sources of input (at most MERGE_WIDTH), a line at a
// time, each line valid until the next is asked for. The first lines are
// ordered by the run sort, which leaves a heap; then the smallest line is
// handed out and, when the next is asked for, replaced by the next of its
// run, or, when that run is done, by the last heap entry.
template <class Source>
class Merger {
 public:
  Merger(Key key, std::span<Source> input) : key_(key), input_(input) {}
  bool next(Keyed& line) {
    if (!started_) {
      started_ = true;
      for (std::size_t k = 1; k <= input_.size(); ++k)
        if (fill(key_, input_[k - 1], slot_[k])) heap_[static_cast<std::size_t>(++n_)] = static_cast<int>(k);
      linesort(key_, std::span<int>(heap_), n_, [this](int k) { return slot_[static_cast<std::size_t>(k)]; });
    } else if (n_ >= 1) {
      auto k = static_cast<std::size_t>(heap_[1]);
      if (fill(key_, input_[k - 1], slot_[k])) {
        // While the root stays, its children stay, and so does the smaller
        // of them: a line that keeps its run at the root costs one
        // comparison, not two (input in order keeps it there).
        if (child_ == 0) child_ = smallerchild(key_, heap_, n_, slot_, 1);
        if (!siftdown(key_, heap_, n_, slot_, child_)) child_ = 0;
      } else {
        heap_[1] = heap_[static_cast<std::size_t>(n_--)];
        siftdown(key_, heap_, n_, slot_, smallerchild(key_, heap_, n_, slot_, 1));
        child_ = 0;
      }
    }
    if (n_ < 1) return false;
    line = slot_[static_cast<std::size_t>(heap_[1])];
    return true;
  }

 private:
  Key key_;
  std::span<Source> input_;
  Slots slot_;
  Heap heap_{};
  int n_ = 0;
  int child_ = 0;  // the root's smaller child, while known; else 0
  bool started_ = false;
};

// Merges the runs of input into out (a toollib::BlockWriter, or anything
// else with put).
template <class Source, class Output>
void mergeruns(Key key, std::span<Source> input, Output& out) {
  Merger<Source> merger(key, input);
  Keyed line;
  while (merger.next(line)) out.put(line.line);
}

}  // namespace sorttool
