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

using Inputs = std::array<FileSource, MERGE_WIDTH + 1>;

// Opens runs first..last as input[1..]; the newest comes from source when
// there is one. False, with the failure noted under order, when a run cannot
// be opened.
bool openruns(std::int64_t first, std::int64_t last, Inputs& input,
              std::unique_ptr<toollib::HostFile> source, std::int64_t order, Failures& failures) {
  for (std::int64_t run = first; run <= last; ++run) {
    FileSource& in = input[static_cast<std::size_t>(run - first + 1)];
    if (source && run == last) {
      in.attach(std::move(source));
      continue;
    }
    std::string name = runname(run);
    try {
      in.open(name);
    } catch (const toollib::HostError&) {
      failures.note(order, name + std::string(toollib::MSG_CANNOT_OPEN), false);
      return false;
    }
  }
  return true;
}

// Closes the inputs and deletes their run files; a streamed newest input
// has none.
void dropruns(std::int64_t first, std::int64_t last, Inputs& input, bool streamed) {
  for (std::int64_t run = first; run <= last; ++run) {
    input[static_cast<std::size_t>(run - first + 1)].close();
    if (!(streamed && run == last)) toollib::host().deletefile(runname(run));
  }
}

// Merges runs first..last into run out; its output is complete and closed
// before its inputs go. The first failure is noted under out, the merge's
// place in the sequential order.
void mergefiles(std::int64_t first, std::int64_t last, std::int64_t out, Failures& failures,
                Stream stream = {}) {
  // Both ends are taken first, so that the other side learns of every way
  // this merge ends.
  std::unique_ptr<toollib::HostFile> sink = stream.into ? stream.into->writer() : nullptr;
  std::unique_ptr<toollib::HostFile> source = stream.from ? stream.from->reader() : nullptr;
  Inputs input;
  if (!openruns(first, last, input, std::move(source), out, failures)) return;
  Output output;
  if (sink)
    output.attach(std::move(sink));
  else if (!newrun(out, output, failures))
    return;
  try {
    mergeruns(input, static_cast<int>(last - first + 1), output);
    output.close();
    dropruns(first, last, input, stream.from != nullptr);
  } catch (const toollib::HostError& e) {
    failures.note(out, e.what(), true);
  }
}

}  // namespace

bool newrun(std::int64_t n, Output& out, Failures& failures, const std::string& file) {
  try {
    out.create(file.empty() ? runname(n) : file);
  } catch (const toollib::HostError&) {
    failures.note(n, runname(n) + std::string(toollib::MSG_CANNOT_CREATE), false);
    return false;
  }
  return true;
}

std::int64_t mergephase(std::int64_t runs, Workers& workers, Failures& failures) {
  // Merge m takes runs 5m-4 .. 5m, or up to the newest, run runs + m - 1,
  // when fewer are left, and makes run runs + m. Each merge of five leaves
  // four runs fewer, and the last may take fewer than five. The first
  // runs / 5, the groups, are done.
  std::int64_t groups = runs / MERGE_WIDTH;
  std::int64_t merges = (runs - 1 + MERGE_WIDTH - 2) / (MERGE_WIDTH - 1);
  std::vector<std::atomic<bool>> done(static_cast<std::size_t>(merges) + 1);
  auto complete = [&](std::int64_t run) {
    return run <= runs + groups || done[static_cast<std::size_t>(run - runs)].load();
  };
  // The merge before the last streams its output into the last, which the
  // main thread does while that merge is still running; its run file is
  // never needed. The two run side by side, so only when the workers may.
  bool stream = merges - 1 > groups && workers.size() >= 2;
  std::int64_t streamed = stream ? merges - 1 : 0;
  Channel channel(CHANNEL_SIZE);
  Drain<Workers> drain{workers};
  for (std::int64_t m = groups + 1; m <= merges; ++m) {
    std::int64_t first = MERGE_WIDTH * (m - 1) + 1;
    std::int64_t out = runs + m;
    std::int64_t last = std::min(first + MERGE_WIDTH - 1, out - 1);
    bool reading = streamed != 0 && m == merges;
    workers.waituntil([&] {
      if (failures.any()) return true;
      for (std::int64_t run = first; run <= (reading ? last - 1 : last); ++run)
        if (!complete(run)) return false;
      return true;
    });
    if (failures.any()) break;
    if (reading) {
      mergefiles(first, last, out, failures, {nullptr, &channel});
      break;
    }
    Channel* into = m == streamed ? &channel : nullptr;
    workers.submit([first, last, out, m, into, &done, &failures] {
      mergefiles(first, last, out, failures, {into, nullptr});
      done[static_cast<std::size_t>(m)] = true;
    });
  }
  workers.wait();
  failures.raise();
  return runs + merges;
}

}  // namespace sorttool
