// The merge of up to MERGE_WIDTH sorted runs, shared by the merges of run
// files and streams (each read by a toollib::LineReader), by the first
// merges, which take their five runs straight from memory, and by the
// merges carried in memory, whose sources are merges themselves. The merge
// keeps each source's current line with its key's prefix (its slot) and a
// heap of the sources that still have one.
//
// A source, as a merge is one itself, has
//   bool next(Keyed& line);
// its next line, valid until its next call, false at the end; and
//   std::string_view lines(Key key, const Keyed* bound);
// its next lines that it holds in one piece (a reader's in its block) and
// whose keys are not above bound's (nullptr: no bound), handed out as one
// run of bytes, valid until its next call; empty when there are none.
//
// That piece lets a merge hand out many lines at once (Merger::pour). A
// run's lines are in order, and the root stays while its key is not above
// the smaller child's (a parent whose key equals a child's stays), so
// while the root source's lines are not above that child each of them, in
// turn, comes out next: the lines and their order are the heap's, a line
// at a time.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "library/streams.h"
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
  // The lines that lie one after another in the run's text, as the lines
  // of a run read in order do.
  std::string_view lines(Key key, const Keyed* bound) {
    if (at_ == lines_.size()) return {};
    if (joined_ <= at_) {
      joined_ = at_ + 1;
      while (joined_ < lines_.size() && follows(joined_)) ++joined_;
    }
    auto first = lines_.begin() + static_cast<std::ptrdiff_t>(at_);
    auto last = lines_.begin() + static_cast<std::ptrdiff_t>(joined_);
    if (bound != nullptr)
      last = std::partition_point(first, last, [&](const Keyed& line) { return keycmp(key, line, *bound) <= 0; });
    at_ = static_cast<std::size_t>(last - lines_.begin());
    if (first == last) return {};
    const Keyed& end = last[-1];
    return {first->line.data(), static_cast<std::size_t>(end.line.data() + end.line.size() - first->line.data())};
  }

 private:
  // Whether line k starts where line k - 1 ends.
  bool follows(std::size_t k) const {
    return lines_[k - 1].line.data() + lines_[k - 1].line.size() == lines_[k].line.data();
  }

  std::span<const Keyed> lines_;
  std::size_t at_ = 0;
  std::size_t joined_ = 0;  // lines at_ .. joined_ - 1 lie one after another
};

// The bytes of the longest run of lines from the start of lines (whole
// lines, in order) whose last is not above bound: all of them when the last
// is not, else found by halving, since of lines in order those not above
// bound come first.
std::size_t notabove(Key key, std::string_view lines, const Keyed& bound);

// A run read through a LineReader (a run file or a stream), or, with none,
// a run that is empty.
struct ReaderSource {
  Key key;
  toollib::LineReader* file = nullptr;

  bool next(Keyed& line) {
    if (file == nullptr || !file->next(line.line)) return false;
    line.prefix = keyprefix(key, line.line);
    return true;
  }
  // The whole lines in the reader's block.
  std::string_view lines(Key, const Keyed* bound) {
    if (file == nullptr) return {};
    std::string_view held = file->held();
    std::size_t n = bound == nullptr ? held.size() : notabove(key, held, *bound);
    file->pass(n);
    return held.substr(0, n);
  }
};

using Slots = std::array<Keyed, MERGE_WIDTH + 1>;
using Heap = std::array<int, MERGE_WIDTH + 1>;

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
        if (input_[k - 1].next(slot_[k])) heap_[static_cast<std::size_t>(++n_)] = static_cast<int>(k);
      linesort(key_, std::span<int>(heap_), n_, [this](int k) { return slot_[static_cast<std::size_t>(k)]; });
    } else if (n_ >= 1) {
      auto k = static_cast<std::size_t>(heap_[1]);
      if (input_[k - 1].next(slot_[k])) {
        // While the root stays, its children stay, and so does the smaller
        // of them: a line that keeps its run at the root costs one
        // comparison, not two (input in order keeps it there).
        if (child_ == 0) child_ = smallerchild(key_, heap_, n_, slot_, 1);
        if (siftdown(key_, heap_, n_, slot_, child_)) {
          ++stays_;
        } else {
          child_ = 0;
          stays_ = 0;
        }
      } else {
        heap_[1] = heap_[static_cast<std::size_t>(n_--)];
        siftdown(key_, heap_, n_, slot_, smallerchild(key_, heap_, n_, slot_, 1));
        child_ = 0;
        stays_ = 0;
      }
    }
    if (n_ < 1) return false;
    line = slot_[static_cast<std::size_t>(heap_[1])];
    return true;
  }

  // The lines that next would hand out next, as many as the root's source
  // holds in one piece and are not above bound; key is the merge's own.
  // Once next has handed out a line, the root's line is out, and the lines
  // of its source that are not above the smaller child would each keep the
  // root in turn.
  std::string_view lines(Key, const Keyed* bound) {
    if (n_ < 1) return {};
    if (child_ == 0) child_ = smallerchild(key_, heap_, n_, slot_, 1);
    if (child_ <= n_) {
      const Keyed& child = slot_[static_cast<std::size_t>(heap_[static_cast<std::size_t>(child_)])];
      if (bound == nullptr || keycmp(key_, child, *bound) < 0) bound = &child;
    }
    return input_[static_cast<std::size_t>(heap_[1]) - 1].lines(key_, bound);
  }

  // Hands the merge's lines to out.put, in order, where the root's source
  // holds some in one piece as one piece. It asks for them once the root
  // has stayed for a few lines, and, while the asking gives nothing, for
  // twice as many each time: lines that alternate between the sources cost
  // next alone, a comparison rarely more.
  template <class Output>
  void pour(Output& out) {
    constexpr int FIRST_WAIT = 4;
    constexpr int LONGEST_WAIT = 1 << 10;
    int wait = FIRST_WAIT;
    Keyed line;
    while (next(line)) {
      out.put(line.line);
      if (stays_ < wait) continue;
      std::string_view piece = lines(key_, nullptr);
      stays_ = 0;
      if (piece.empty()) {
        wait = std::min(2 * wait, LONGEST_WAIT);
        continue;
      }
      out.put(piece);
      wait = FIRST_WAIT;
    }
  }

 private:
  Key key_;
  std::span<Source> input_;
  Slots slot_;
  Heap heap_{};
  int n_ = 0;
  int child_ = 0;  // the root's smaller child, while known; else 0
  int stays_ = 0;  // the lines for which the root has stayed
  bool started_ = false;
};

// One input of a merge that is either a leaf source (a run in memory, a
// reader; an empty one for a run never made) or the merge of inputs of its
// own, as the merges carried in a job and the subtrees the run phase merges
// in memory are.
template <class Leaf>
struct MergeNode {
  struct Merged;
  Leaf leaf;
  std::unique_ptr<Merged> merge;

  bool next(Keyed& line) { return merge ? merge->merger.next(line) : leaf.next(line); }
  std::string_view lines(Key key, const Keyed* bound) {
    return merge ? merge->merger.lines(key, bound) : leaf.lines(key, bound);
  }
};

template <class Leaf>
struct MergeNode<Leaf>::Merged {
  std::vector<MergeNode> inputs;
  Merger<MergeNode> merger;
  Merged(Key key, std::vector<MergeNode> in) : inputs(std::move(in)), merger(key, std::span<MergeNode>(inputs)) {}
};

// Merges the runs of input into out (a toollib::BlockWriter, or anything
// else with put).
template <class Source, class Output>
void mergeruns(Key key, std::span<Source> input, Output& out) {
  Merger<Source> merger(key, input);
  merger.pour(out);
}

}  // namespace sorttool
