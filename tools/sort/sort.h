// sort's phases, their limits and what they hand on to one another.
//
// The algorithm is sequential in its definition: runs are read, sorted and
// written one after another, then merged five at a time, oldest first. Its
// work is scheduled on the worker threads sort could start (none at all
// leaves it to the main thread), since the runs are independent, and so are
// the merges whose inputs are complete. The output bytes and the run numbers
// are those of the sequential order whatever the schedule, and a failure is
// one the sequential algorithm meets too, of the same kind: the first in the
// sequential order among those the schedule met. Where the schedule meets a
// limit at another point than one step at a time would (a file-size limit
// reached by a group's merged output rather than by its first run's file),
// that point is reported, and a limit that only the file of a merge done in
// memory would have met is met nowhere. Only the carriers differ: the five runs of each
// first merge are merged straight from memory into one run file, never
// written to files of their own; the merges between the levels of the tree
// that are written are carried in memory by the merges that take them (see
// plan.h); the merges before the last stream into it through memory, and
// the last writes standard output, not a last run file to be copied there.
// Worker threads reach run files through the host alone (the library's
// descriptor table belongs to the main thread), each with blocks of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "library/host.h"
#include "library/text.h"
#include "tools/sort/failures.h"
#include "tools/sort/key.h"

namespace sorttool {

inline constexpr long RUN_TEXT_SIZE = 10000;  // cells of a run's text
// A run takes a further line only while its next free cell is below this.
inline constexpr long RUN_TEXT_LIMIT = RUN_TEXT_SIZE - toollib::STRING_CAPACITY;
inline constexpr int RUN_LINE_LIMIT = 300;  // most lines in one run
inline constexpr int MERGE_WIDTH = 5;       // most runs merged at once
// Descriptors kept apart from the run files, for the standard streams, the
// private directory and the rest.
inline constexpr std::size_t SPARE_FILES = 16;
// The file blocks that the merges in progress may hold together: a job
// reads up to 5^LEVELS_IN_MEMORY run files, each through a block of its
// own, and writes its output through one.
inline constexpr std::size_t MERGE_BUDGET = std::size_t{16} << 20;
// The block a job reads each run file through: half a write block, so that
// as many jobs of three levels as there are threads fit the budget.
inline constexpr std::size_t READ_BLOCK = std::size_t{1} << 14;

class Workers;
class MergePlan;

struct RunPhase {
  std::int64_t runs;    // how many runs were made
  std::size_t longest;  // bytes of the longest line, its "\n" included
};

// The merge phase: the jobs of the plan (each a merge that is not a group
// and not carried, with the carried merges under it), each given to the
// workers in the sequential order once the run files it reads are complete,
// while the file blocks of the jobs in progress fit the budget; the last is
// done by the main thread, straight into standard output.
//
// When the number of runs is known before the run phase ends (counted ahead
// on a regular file), the plan is known too, and the jobs that write run
// files from the groups begin while the run phase still reads: the groups'
// files are then read back and deleted soon after they are written, rather
// than all kept until the input ends. While the input is read, a job that
// reads a run made from its last runs waits for the end, and the jobs after
// it go first; every other job still goes in the sequential order.
class Schedule {
 public:
  // room: what a thread of its own for deleting run files must leave to be
  // had, as Workers' room.
  Schedule(Key key, Workers& workers, Failures& failures, std::size_t room);
  // Waits for the jobs given.
  ~Schedule();
  Schedule(const Schedule&) = delete;
  Schedule& operator=(const Schedule&) = delete;

  // The run phase hands group g (merge g; 0 for the runs of a last, partial
  // group) to a worker, and the worker has written it.
  void groupgiven(std::int64_t g);
  void groupdone(std::int64_t g);
  // How many runs the run phase will make: from any thread, at any time.
  void counted(std::int64_t runs);
  // Gives, without waiting, the jobs that are ready while the run phase
  // reads, once the runs are counted; longest is the longest line so far.
  void poll(std::size_t longest);
  // After the run phase: fails, as an input changed while it was read, when
  // jobs were given for a count the run phase did not make.
  void confirm(std::int64_t runs);
  // Does the merges of plan, the plan for what the run phase made, that are
  // still to do, the last of them into standard output; there must be at
  // least one. Jobs given while the run phase read are the same in it.
  void finish(const MergePlan& plan, std::size_t longest);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// How many runs the run phase makes of file, read from offset from on.
std::int64_t countruns(const toollib::RegularFile& file, std::uint64_t from);
// Reads, sorts and writes every run of standard input, telling schedule of
// each group of runs. Each whole group of five, the first runs / MERGE_WIDTH
// groups, was merged straight from memory, group g into run runs + g, in
// the file of its first run; the rest are in their own run files.
RunPhase runphase(Key key, Workers& workers, Failures& failures, Schedule& schedule);
// The merges still to do after the run phase, as scheduled on workers.
MergePlan mergeplan(const RunPhase& made, const Workers& workers);

// The body: the key from the command line, then the run and merge phases on
// as many workers as can be had; where the run phase left a single run, it
// is copied to standard output.
void sort();

}  // namespace sorttool
