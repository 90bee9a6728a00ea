// sort: orders the lines of standard input on the characters from position
// startpos through endpos (default 1 and 100) and writes them to standard
// output, in bounded memory. Runs of at most RUN_LINE_LIMIT lines, or about
// RUN_TEXT_LIMIT cells of text, are sorted in memory by a quicksort and
// merged five at a time, the oldest unmerged runs into a new run until one
// is left, the last merge writing standard output; the levels of this tree
// of merges that do not fit in memory go through run files "stemp1",
// "stemp2", ... in a private directory.
//
// The order of lines with equal keys is the one this quicksort (pivot at the
// upper end) and this heap merge give: it is not the input order. A line of
// any length is one record; memory is bounded by the run and merge limits,
// the runs and merges in progress on the worker threads, and the longest line.
#include <algorithm>
#include <optional>
#include <string_view>

#include "library/cmdline.h"
#include "library/files.h"
#include "library/host.h"
#include "library/streams.h"
#include "library/utils.h"
#include "tools/sort/plan.h"
#include "tools/sort/schedule.h"
#include "tools/sort/sort.h"
#include "tools/sort/workers.h"

namespace sorttool {

namespace {

constexpr std::string_view MSG_SYNTAX = "Invalid Argument. Syntax: sort [startpos] [endpos]";

// The memory one worker's jobs may hold at once: its share of the merges'
// budget of file blocks, two groups of runs, a stream, with room to spare;
// the thread that gives them the jobs is allowed as much.
constexpr std::size_t WORKER_ROOM = std::size_t{3} << 20;

// Reads the key positions; no argument keys on positions 1 to 100. A
// position too large for a line position is refused as one below 1 is.
Key readkey() {
  Key key;
  toollib::String arg;
  if (!toollib::getarg(1, arg, toollib::STRING_CAPACITY)) return key;
  int i = 1;
  std::optional<std::size_t> startpos = toollib::ctopos(arg, i);
  std::optional<std::size_t> endpos = key.endpos;
  if (toollib::getarg(2, arg, toollib::STRING_CAPACITY)) {
    i = 1;
    endpos = toollib::ctopos(arg, i);
  }
  if (!startpos || !endpos || *startpos < 1 || *endpos < *startpos) toollib::error(MSG_SYNTAX);
  return {*startpos, *endpos};
}

// A regular standard input that claims at least this many bytes has its runs
// counted ahead: below it the tree has no merges into run files under its
// top for the count to start early, and a pseudo file, which may claim no
// bytes, or a few, and read otherwise the next time, is read once.
constexpr std::uint64_t COUNTED_SIZE = std::uint64_t{RUN_TEXT_SIZE} * 625;

// Counts the runs of a regular standard input on a worker while the run
// phase reads it. An input the count cannot read is left to the run phase.
void countahead(Schedule& schedule, Workers& workers) {
  toollib::FileExtent extent;
  const toollib::RegularFile* file = toollib::stretchable(toollib::FD_STDIN, extent);
  if (file == nullptr || extent.size < extent.offset + COUNTED_SIZE) return;
  workers.submit([file, from = extent.offset, &schedule] {
    try {
      RunCount count = countruns(*file, from);
      schedule.counted(count.runs, count.largest);
    } catch (const toollib::HostError&) {
    } catch (const std::bad_alloc&) {
    }
  });
}

}  // namespace

void sort() {
  Key key = readkey();
  toollib::host().useprivatedir();
  // Each file the merges hold open takes a read block of their budget.
  // Measured to cost the merges nothing, and it keeps memory monotone: a
  // limit under which sort works lets it work under every larger one.
  toollib::host().shareheap();
  toollib::host().reservefiles(std::min(toollib::host().openlimit(), MERGE_BUDGET / READ_BLOCK + SPARE_FILES));
  Workers workers(workercount(toollib::host().processors(), toollib::host().openlimit()), WORKER_ROOM);
  Failures failures;
  Schedule schedule(key, workers, failures, (workers.size() + 1) * WORKER_ROOM);
  countahead(schedule, workers);
  schedule.mergeall(runphase(key, workers, failures, schedule, (workers.size() + 1) * WORKER_ROOM));
}

}  // namespace sorttool
