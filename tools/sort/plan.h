// The merges of the sequential algorithm for a given number of runs, how
// each is carried out, and the choices that shape the merge phase: pure
// functions of numbers that the merge phase only schedules.
//
// Merge m takes runs 5m-4 .. 5m, or up to the newest run, runs + m - 1, when
// fewer are left, and makes run runs + m; each merge of five leaves four runs
// fewer, so ceil((runs - 1) / 4) merges leave one run. A plan may number its
// runs from a base: its runs are then base + 1 .. base + runs, and every
// number above moves by base too (the part of a changed input read past its
// count is such a plan, numbered past the runs of the plan before it).
//
// The merges form a tree whose leaves are the runs of the run phase. Each
// merge's height is one more than its newest input's (an original run's is
// 0): the runs waiting to be merged are always in order of height, within
// one of each other. A group is of height 1. Of a given number of levels,
// only every levels-th level of the tree counted down from the last merge
// (heights top - levels, top - 2 levels, ...) is written to run files; the
// merges between are carried: merged in memory, as their lines are asked
// for, by the merge that takes their output, in the same job. So a job
// reads at most 5^levels run files at once, and the last merge reads the
// lowest level written whole.
//
// The run phase makes the groups, and, once told (units()), every full
// subtree of the tree up to a height whose runs it reads from a given run
// on: 5^h consecutive runs under merges of five of equal height. It holds
// their runs in memory and merges them there into one run file, the file
// of their first run; such a merge is of kind GROUP too, and never a job.
//
// Streams are laid over the tree once the input has been read, on merges
// not yet given: the newest merges before the last then stream, each on a
// thread of its own into the merge that takes its output, which reads it
// while it is made, so the top of the tree is merged by as many threads
// side by side. Where a merge runs changes nothing of its output: each is
// the same heap merge of the same runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sort/sort.h"

namespace sorttool {

// The most levels of the tree that one job merges: 125 run files read at once.
inline constexpr int LEVELS_IN_MEMORY = 3;

struct Merge {
  enum Kind {
    GROUP,     // merged straight from memory in the run phase, its runs with it
    FILES,     // a job on a worker, into its run file
    STREAMED,  // a job on a worker, into a stream to the merge that takes it
    CARRIED,   // merged in memory within the job of the merge that takes it
    LAST,      // the final job, by the main thread
  };
  // A job's inputs made by STREAMED merges come through their streams.
  std::int64_t number;  // m
  std::int64_t first;   // its oldest input run
  std::int64_t last;    // its newest input run
  std::int64_t out;     // the run it makes
  int height;           // its level in the tree, a group's 1
  Kind kind;
};

class MergePlan {
 public:
  // levels: how many levels of the tree one job merges, from 1 (none
  // carried) to LEVELS_IN_MEMORY. No merge streams until stream() says so.
  MergePlan(std::int64_t runs, int levels, std::int64_t base = 0);
  std::int64_t base() const { return base_; }
  std::int64_t runs() const { return runs_; }
  // How many merges there are, and how many of the first are groups.
  std::int64_t count() const { return count_; }
  std::int64_t groups() const { return groups_; }
  // From here on the run phase also merges from memory every full subtree
  // up to height (at most LEVELS_IN_MEMORY) of the runs from from on, the
  // last merge aside. No stream may be laid yet.
  void units(int height, std::int64_t from);
  // What the run phase makes from run on, once units() is told: the output
  // of the highest merge of the run phase whose first run is run, or run
  // itself when there is none.
  std::int64_t unit(std::int64_t run) const;
  // The oldest original run under run.
  std::int64_t firstrun(std::int64_t run) const;
  // The run left when all merges are done.
  std::int64_t lastrun() const { return base_ + runs_ + count_; }
  // Merge m, 1 <= m <= count().
  Merge at(std::int64_t m) const;
  // The merge that takes run, or count() + 1 for the last run.
  std::int64_t taker(std::int64_t run) const;
  // Whether run is an original run, or the output of a merge of the run
  // phase (a group's or a unit's).
  bool original(std::int64_t run) const { return run <= base_ + runs_; }
  bool group(std::int64_t run) const;
  // The height of run in the tree, an original run's 0.
  int height(std::int64_t run) const;
  // Whether run is made by a carried merge: it is never a file.
  bool carried(std::int64_t run) const;
  // Whether run comes to the merge that takes it through a stream.
  bool streamed(std::int64_t run) const { return run >= firststreamed_ && run < lastrun(); }
  // The job of merge m, as walk visits it: enter(m) for each merge, the
  // job's own first, then its inputs in order, each a carried merge entered
  // in turn or read(run) for a run it reads (a file or a stream); leave()
  // ends each merge entered. The one walk of a job's tree.
  template <class Visitor>
  void walk(std::int64_t m, Visitor& visitor) const;
  // The runs the job of merge m reads, in the order walk reads them.
  std::vector<std::int64_t> reads(std::int64_t m) const;
  // Whether the job of merge m waits for the end of the input: its tree
  // holds an original run (one of a last group of fewer than five), which
  // is complete only then.
  bool waitsforend(std::int64_t m) const;
  // The name of the file that holds run: its run name, but the output of a
  // merge of the run phase stays in the file of its first run, where it was
  // written before its number was known.
  std::string file(std::int64_t run) const;

  // Streams the newest streams merges before the last that are not groups
  // (what takes a streamed output then streams too, or is the last). Only
  // merges not yet given may be made to stream, and no carried merge under
  // a merge given: streamable() tells how many that leaves.
  void stream(std::int64_t streams);
  // How many merges before the last may stream when merges up to given
  // have been given.
  std::int64_t streamable(std::int64_t given) const;

 private:
  std::int64_t base_;
  std::int64_t runs_;
  std::int64_t count_;
  std::int64_t groups_;
  std::int64_t firststreamed_;  // the oldest run that streams; past lastrun() when none
  int levels_;
  int top_;                     // the last merge's height
  // By merge, from units() on: whether the run phase makes it.
  std::vector<bool> unit_;
  std::int64_t newestgroup_;    // the newest merge the run phase makes
};

template <class Visitor>
void MergePlan::walk(std::int64_t m, Visitor& visitor) const {
  Merge merge = at(m);
  visitor.enter(m);
  for (std::int64_t run = merge.first; run <= merge.last; ++run) {
    if (carried(run))
      walk(run - base_ - runs_, visitor);
    else
      visitor.read(run);
  }
  visitor.leave();
}

// What jobs hold: open files and the bytes of their blocks.
struct Hold {
  std::int64_t files = 0;
  std::size_t bytes = 0;
  bool within(const Hold& budget) const { return files <= budget.files && bytes <= budget.bytes; }
  Hold operator+(const Hold& other) const { return {files + other.files, bytes + other.bytes}; }
  Hold operator-(const Hold& other) const { return {files - other.files, bytes - other.bytes}; }
  bool operator==(const Hold&) const = default;
};

// The choices of the merge phase, each a pure function of a few numbers.

// How many worker threads to start: one for each processor, at most eight,
// and no more than the open-file limit leaves a merge of five into a file
// for each, so that the merges in progress never meet a limit that one at a
// time would not have met; at least one.
unsigned workercount(unsigned processors, std::size_t openlimit);

// The height of the full subtrees that the run phase merges in memory,
// from 1 (groups only) to LEVELS_IN_MEMORY: the highest whose runs, in as
// many buffers as it collects into for this many workers (two more), fit
// its budget, each run with its table and its text of up to runbytes
// (long lines make fewer runs larger).
int unitheight(unsigned workers, std::size_t runbytes = RUN_TEXT_SIZE);

// How many jobs (groups of runs, merges) may be in progress or waiting at
// once, normally as many as keep the workers busy, once the longest line is
// known to be at least longest bytes. A job may hold up to five such lines,
// each in a buffer up to twice its size, so with long lines fewer jobs are
// allowed, down to one, and memory stays a small multiple of the longest
// line.
std::size_t jobsallowed(std::size_t normal, std::size_t longest);

// What a job that reads this many run files, streams among them, into one
// output holds.
Hold jobhold(std::int64_t reads, std::int64_t streams = 0);

// What the jobs in progress may hold together, their outputs among them:
// blocks within a budget that grows with the threads, up to MERGE_BUDGET,
// and no more files than the open-file limit leaves, but always enough for
// one merge of five into a file.
Hold mergebudget(unsigned workers, std::size_t openlimit);

// What the jobs given while the run phase still reads may hold: the
// budget's files less those the groups' outputs take, one for each worker,
// never more than the open-file limit leaves. Below that a job waits for
// the end of the input, so that the run phase never meets a limit that it
// would not meet alone.
Hold earlybudget(unsigned workers, std::size_t openlimit);

// The most levels of the tree, up to LEVELS_IN_MEMORY, whose job (its
// files and its output) fits the budget.
int levelsfor(Hold budget);

// How many of the newest merges of plan before the last stream, at most
// most: each holds a worker until the merge that takes its output is under
// way, and all of them run at once, so no more of them than workers, none
// with one worker, and no more than budget holds with the last merge's own
// files.
std::int64_t streamsfor(const MergePlan& plan, unsigned workers, std::size_t most, Hold budget);

}  // namespace sorttool
