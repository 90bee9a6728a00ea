// The merges of the sequential algorithm for a given number of runs, and how
// each is carried out: a pure plan that the merge phase only schedules.
//
// Merge m takes runs 5m-4 .. 5m, or up to the newest run, runs + m - 1, when
// fewer are left, and makes run runs + m; each merge of five leaves four runs
// fewer, so ceil((runs - 1) / 4) merges leave one run.
#pragma once

#include <cstdint>

namespace sorttool {

struct Merge {
  enum Kind {
    GROUP,     // its five runs are merged straight from memory in the run phase
    FILES,     // run files into a run file, on a worker
    STREAMED,  // run files into the stream to the last merge, on a worker
    LAST,      // the final merge, by the main thread; reads the stream when
               // the merge before it is STREAMED
  };
  std::int64_t number;  // m
  std::int64_t first;   // its oldest input run
  std::int64_t last;    // its newest input run
  std::int64_t out;     // the run it makes
  Kind kind;
};

class MergePlan {
 public:
  // streaming: whether the merge before the last may stream into the last
  // (the two must run side by side).
  MergePlan(std::int64_t runs, bool streaming);
  std::int64_t runs() const { return runs_; }
  // How many merges there are, and how many of the first are groups.
  std::int64_t count() const { return count_; }
  std::int64_t groups() const { return groups_; }
  // The run left when all merges are done.
  std::int64_t lastrun() const { return runs_ + count_; }
  // Merge m, 1 <= m <= count().
  Merge at(std::int64_t m) const;

 private:
  std::int64_t runs_;
  std::int64_t count_;
  std::int64_t groups_;
  bool streaming_;
};

}  // namespace sorttool
