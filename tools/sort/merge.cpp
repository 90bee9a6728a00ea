// The merge phase: the oldest five unmerged runs are merged into a new run
// until one is left. Each merge is one job, given to the workers in the
// sequential order as soon as its inputs are complete; the last one is done
// by the main thread.
#include <algorithm>
#include <atomic>
#include <vector>

#include "library/files.h"
#include "library/host.h"
#include "tools/sort/channel.h"
#include "tools/sort/merge.h"
#include "tools/sort/sort.h"
#include "tools/sort/workers.h"

namespace sorttool {

namespace {

constexpr std::size_t CHANNEL_SIZE = 1 << 18;  // bytes between the last two merges

// The ends of the stream from the merge before the last into the last one.
struct Stream {
  Channel* into = nullptr;  // this merge writes its output there
  Channel* from = nullptr;  // this merge reads its newest input from there
};

// Merges runs first..last into run out, the inputs deleted once the output
// is complete; notes the first failure under the given order.
void mergefiles(std::int64_t first, std::int64_t last, std::int64_t out, std::int64_t order,
                Failures& failures, Stream stream = {}) {
  // Taken first, so that the other side learns of every way this ends.
  std::unique_ptr<toollib::HostFile> sink = stream.into ? stream.into->writer() : nullptr;
  std::unique_ptr<toollib::HostFile> source = stream.from ? stream.from->reader() : nullptr;
  std::array<FileSource, MERGE_WIDTH + 1> input;
  auto nruns = static_cast<int>(last - first + 1);
  for (int k = 1; k <= nruns; ++k) {
    if (source && k == nruns) {
      input[static_cast<std::size_t>(k)].attach(std::move(source));
      continue;
    }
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
    if (sink)
      output.attach(std::move(sink));
    else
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
      if (!(stream.from && k == nruns)) toollib::host().deletefile(runname(first + k - 1));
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
  // The merge before the last streams its output into the last, which the
  // main thread does while that merge is still running; its run file is
  // never needed. The two run side by side, so only when the workers may.
  bool stream = merges - 1 > made.groups && workers.size() >= 2;
  std::int64_t streamed = stream ? merges - 1 : 0;
  Channel channel(CHANNEL_SIZE);
  Drain<Workers> drain{workers};
  for (std::int64_t m = made.groups + 1; m <= merges; ++m, nextmerge += MERGE_WIDTH) {
    std::int64_t first = nextmerge;
    std::int64_t last = std::min(nextmerge + MERGE_WIDTH - 1, lastrun);
    bool reading = streamed != 0 && m == merges;
    workers.waituntil([&] {
      if (failures.any()) return true;
      for (std::int64_t run = first; run <= (reading ? last - 1 : last); ++run)
        if (!complete(run)) return false;
      return true;
    });
    if (failures.any()) break;
    std::int64_t out = ++lastrun;
    std::int64_t order = made.runs + m;
    if (reading) {
      mergefiles(first, last, out, order, failures, {nullptr, &channel});
      break;
    }
    Channel* into = m == streamed ? &channel : nullptr;
    workers.submit([first, last, out, order, m, into, &done, &failures] {
      mergefiles(first, last, out, order, failures, {into, nullptr});
      done[static_cast<std::size_t>(m)] = true;
    });
  }
  workers.wait();
  failures.raise();
  return lastrun;
}

}  // namespace sorttool
