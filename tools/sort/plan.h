// The merges of the sequential algorithm for a given number of runs, and how
// each is carried out: a pure plan that the merge phase only schedules.
//
// Merge m takes runs 5m-4 .. 5m, or up to the newest run, runs + m - 1, when
// fewer are left, and makes run runs + m; each merge of five leaves four runs
// fewer, so ceil((runs - 1) / 4) merges leave one run.
//
// The merges form a tree whose leaves are the runs of the run phase. Each
// merge's height is one more than its newest input's (an original run's is
// 0): the runs waiting to be merged are always in order of height, within
// one of each other. A group is of height 1. Of a given number of levels,
// only every levels-th level of the tree (heights 1, 1 + levels, ...) is
// written to run files; the merges between are carried: merged in memory,
// as their lines are asked for, by the merge that takes their output, in
// the same job. So a job reads at most 5^levels run files at once. The
// newest merges before the last stream: each runs on a thread of its own
// into the merge that takes its output, which reads it while it is made, so
// the top of the tree is merged by as many threads side by side. Where a
// merge runs changes nothing of its output: each is the same heap merge of
// the same runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorttool {

// The most levels of the tree that one job merges: 125 run files read at once.
inline constexpr int LEVELS_IN_MEMORY = 3;

struct Merge {
  enum Kind {
    GROUP,     // its five runs are merged straight from memory in the run phase
    FILES,     // a job on a worker, into its run file
    STREAMED,  // a job on a worker, into a stream to the merge that takes it
    CARRIED,   // merged in memory within the job of the merge that takes it
    LAST,      // the final job, by the main thread into standard output
  };
  // A job's inputs made by STREAMED merges come through their streams.
  std::int64_t number;  // m
  std::int64_t first;   // its oldest input run
  std::int64_t last;    // its newest input run
  std::int64_t out;     // the run it makes
  int height;           // its level in the tree, a group's 1
  Kind kind;
};

// How many jobs (groups of runs, merges) may be in progress or waiting at
// once, normally as many as keep the workers busy, once the longest line is
// known to be at least longest bytes. A job may hold up to five such lines,
// each in a buffer up to twice its size, so with long lines fewer jobs are
// allowed, down to one, and memory stays a small multiple of the longest
// line.
std::size_t jobsallowed(std::size_t normal, std::size_t longest);

class MergePlan {
 public:
  // streams: how many of the merges before the last, the newest first,
  // stream into the merges that take their outputs (all of them run side by
  // side with the last, each on a thread of its own); groups never stream.
  // The merge that takes a streamed output is a streamed one or the last.
  // levels: how many levels of the tree one job merges, from 1 (none
  // carried) to LEVELS_IN_MEMORY.
  MergePlan(std::int64_t runs, std::int64_t streams, int levels);
  std::int64_t runs() const { return runs_; }
  // How many merges there are, and how many of the first are groups.
  std::int64_t count() const { return count_; }
  std::int64_t groups() const { return groups_; }
  // The run left when all merges are done.
  std::int64_t lastrun() const { return runs_ + count_; }
  // Merge m, 1 <= m <= count().
  Merge at(std::int64_t m) const;
  // Whether run is made by a carried merge: it is never a file.
  bool carried(std::int64_t run) const;
  // Whether run comes to the merge that takes it through a stream.
  bool streamed(std::int64_t run) const;
  // How many run files (or streams) the job of merge m reads at once: its
  // inputs, through those of the merges it carries.
  std::int64_t leaves(std::int64_t m) const;
  // The name of the file that holds run: its run name, but a group's output
  // stays in the file of the group's first run, where it was written before
  // its number was known.
  std::string file(std::int64_t run) const;

 private:
  int height(std::int64_t run) const;

  std::int64_t runs_;
  std::int64_t count_;
  std::int64_t groups_;
  std::int64_t firststreamed_;  // the oldest run that streams; past lastrun() when none
  int levels_;
};

}  // namespace sorttool
