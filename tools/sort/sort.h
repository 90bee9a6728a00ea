// sort's phases, their limits and what they hand on to one another.
//
// The algorithm is sequential in its definition: runs are read, sorted and
// written one after another, then merged five at a time, oldest first. Its
// work is scheduled on the worker threads sort could start (none at all
// leaves it to the main thread), since the runs are independent, and so are
// the merges whose inputs are complete. For an input that does not change
// while it is read (one that does is sorted as read: see schedule.h), the
// output bytes and the run numbers are those of the sequential order
// whatever the schedule, and a failure is
// one the sequential algorithm meets too, of the same kind: the first in the
// sequential order among those the schedule met. Where the schedule meets a
// limit at another point than one step at a time would (a file-size limit
// reached by a group's merged output rather than by its first run's file),
// that point is reported, and a limit that only the file of a merge done in
// memory would have met is met nowhere. Only the carriers differ: the five runs of each
// first merge, and, once the tree is known early, the runs of each whole
// subtree up to 125 runs, are merged straight from memory into one run
// file, never written to files of their own; the merges between the levels of the tree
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
class Schedule;
struct RunPhase;

// How many runs the run phase makes of a file, and the bytes of the
// largest of them.
struct RunCount {
  std::int64_t runs = 0;
  std::size_t largest = 0;
};

// The runs the run phase makes of file, read from offset from on.
RunCount countruns(const toollib::RegularFile& file, std::uint64_t from);
// Reads, sorts and writes every run of standard input, telling schedule of
// each unit of runs. Each whole group of five, the first runs / MERGE_WIDTH
// groups, was merged straight from memory, group g into run runs + g, in
// the file of its first run, and so was each unit the plan has, once known;
// the rest are in their own run files. room: what must be left to be had
// beside the buffers of the units, which are smaller where it is not. Once
// schedule has planned for a count of runs, the run phase ends its first
// part there: the runs read past it are numbered from the plan's last run
// on, with groups of their own; and when the input is cut short of it, a
// last group of fewer than five runs that the plan has as a whole one is
// merged into its first run's file like one.
RunPhase runphase(Key key, Workers& workers, Failures& failures, Schedule& schedule, std::size_t room);

// The body: the key from the command line, then the run and merge phases on
// as many workers as can be had; where the run phase left a single run, it
// is copied to standard output.
void sort();

}  // namespace sorttool
