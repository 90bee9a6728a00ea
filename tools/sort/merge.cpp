// The merge phase: the oldest five unmerged runs are merged into a new run
// until one is left. Each merge is one job, given to the workers in the
// sequential order as soon as its inputs are complete.
#include <algorithm>
#include <atomic>
#include <vector>

#include "library/files.h"
#include "library/host.h"
#include "tools/sort/merge.h"
#include "tools/sort/sort.h"
#include "tools/sort/workers.h"

namespace sorttool {

namespace {

// Merges runs first..last into run out, the inputs deleted once the output
// is complete; notes the first failure under the given order.
void mergefiles(std::int64_t first, std::int64_t last, std::int64_t out, std::int64_t order,
                Failures& failures) {
  std::array<FileSource, MERGE_WIDTH + 1> input;
  auto nruns = static_cast<int>(last - first + 1);
  for (int k = 1; k <= nruns; ++k) {
    std::string name = runname(first + k - 1);
    try {
      input[static_cast<std::size_t>(k)].open(name);
    } catch (const toollib::HostError&) {
      failures.note(order, name + std::string(toollib::MSG_CANNOT_OPEN), false);
      return;
    }
  }
  Output output;
  std::string name = runname(out);
  try {
    output.create(name);
  } catch (const toollib::HostError&) {
    failures.note(order, name + std::string(toollib::MSG_CANNOT_CREATE), false);
    return;
  }
  try {
    mergeruns(input, nruns, output);
    output.close();
    for (int k = 1; k <= nruns; ++k) {
      input[static_cast<std::size_t>(k)].close();
      toollib::host().deletefile(runname(first + k - 1));
    }
  } catch (const toollib::HostError& e) {
    failures.note(order, e.what(), true);
  }
}

}  // namespace

std::int64_t mergephase(RunPhase made, Workers& workers, Failures& failures) {
  // Merge m takes runs 5m-4 .. 5m, or up to the newest when fewer are left,
  // and makes run made.runs + m; the first made.groups are done.
  std::int64_t lastrun = made.runs + made.groups;
  std::int64_t nextmerge = MERGE_WIDTH * made.groups + 1;
  std::int64_t merges = made.groups;
  for (std::int64_t next = nextmerge, last = lastrun; next < last; next += MERGE_WIDTH, ++last)
    ++merges;
  std::vector<std::atomic<bool>> done(static_cast<std::size_t>(merges) + 1);
  auto complete = [&](std::int64_t run) {
    return run <= made.runs + made.groups || done[static_cast<std::size_t>(run - made.runs)].load();
  };
  Drain<Workers> drain{workers};
  for (std::int64_t m = made.groups + 1; m <= merges; ++m, nextmerge += MERGE_WIDTH) {
    std::int64_t first = nextmerge;
    std::int64_t last = std::min(nextmerge + MERGE_WIDTH - 1, lastrun);
    workers.waituntil([&] {
      if (failures.any()) return true;
      for (std::int64_t run = first; run <= last; ++run)
        if (!complete(run)) return false;
      return true;
    });
    if (failures.any()) break;
    std::int64_t out = ++lastrun;
    std::int64_t order = made.runs + m;
    workers.submit([first, last, out, order, m, &done, &failures] {
      mergefiles(first, last, out, order, failures);
      done[static_cast<std::size_t>(m)] = true;
    });
  }
  workers.wait();
  failures.raise();
  return lastrun;
}

}  // namespace sorttool
