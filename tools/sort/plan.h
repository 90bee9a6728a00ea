// The merges of the sequential algorithm for a given number of runs, and how
// each is carried out: a pure plan that the merge phase only schedules.
//
// Merge m takes runs 5m-4 .. 5m, or up to the newest run, runs + m - 1, when
// fewer are left, and makes run runs + m; each merge of five leaves four runs
// fewer, so ceil((runs - 1) / 4) merges leave one run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorttool {

struct Merge {
  enum Kind {
    GROUP,     // its five runs are merged straight from memory in the run phase
    FILES,     // run files into a run file, on a worker
    STREAMED,  // run files into a stream to the last merge, on a worker
    LAST,      // the final merge, by the main thread into standard output;
               // its inputs made by STREAMED merges come through their streams
  };
  std::int64_t number;  // m
  std::int64_t first;   // its oldest input run
  std::int64_t last;    // its newest input run
  std::int64_t out;     // the run it makes
  Kind kind;
  // For a STREAMED merge, the place of its output among the last merge's
  // inputs, from 0: the stream the last merge reads it through.
  std::size_t slot = 0;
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
  // streams: how many of the last merge's inputs, the newest first, may
  // come through streams from the merges that make them (those run side by
  // side with it, each on a thread of its own); groups never stream.
  MergePlan(std::int64_t runs, std::int64_t streams);
  std::int64_t runs() const { return runs_; }
  // How many merges there are, and how many of the first are groups.
  std::int64_t count() const { return count_; }
  std::int64_t groups() const { return groups_; }
  // The run left when all merges are done.
  std::int64_t lastrun() const { return runs_ + count_; }
  // Merge m, 1 <= m <= count().
  Merge at(std::int64_t m) const;
  // Whether run comes to the last merge through a stream.
  bool streamed(std::int64_t run) const;
  // The name of the file that holds run: its run name, but a group's output
  // stays in the file of the group's first run, where it was written before
  // its number was known.
  std::string file(std::int64_t run) const;

 private:
  std::int64_t runs_;
  std::int64_t count_;
  std::int64_t groups_;
  std::int64_t firststreamed_;  // the oldest run that streams; past lastrun() when none
};

}  // namespace sorttool
