// The merge phase: the merges of the plan that are not groups, each given to
// the workers in the sequential order once its inputs are complete, with at
// most a few waiting at a time; the last one is done by the main thread,
// straight into standard output.
#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "library/host.h"
#include "library/streams.h"
#include "tools/sort/merge.h"
#include "tools/sort/plan.h"
#include "tools/sort/runfiles.h"
#include "tools/sort/sort.h"
#include "tools/sort/stream.h"
#include "tools/sort/workers.h"

namespace sorttool {

namespace {

constexpr std::size_t STREAM_SIZE = 1 << 18;  // bytes in flight in a stream into the last merge
// Merges given to the workers and not yet done, for each worker: enough to
// keep them busy, few enough that memory does not grow with the input.
constexpr std::size_t PENDING_PER_WORKER = 2;

// The merges given to the workers and not yet done.
class Pending {
 public:
  void add(std::int64_t m) {
    std::lock_guard<std::mutex> hold(lock_);
    merges_.insert(m);
  }
  void done(std::int64_t m) {
    std::lock_guard<std::mutex> hold(lock_);
    merges_.erase(m);
  }
  bool holds(std::int64_t m) const {
    std::lock_guard<std::mutex> hold(lock_);
    return merges_.contains(m);
  }
  std::size_t size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return merges_.size();
  }

 private:
  mutable std::mutex lock_;
  std::set<std::int64_t> merges_;
};

// The ends a merge reads from instead of run files, by input (run - first).
using Sources = std::array<std::unique_ptr<toollib::HostFile>, MERGE_WIDTH>;

// Opens the input runs of merge, each from its source when it has one.
// False, with the failure noted, when a run file cannot be opened.
bool openruns(const MergePlan& plan, const Merge& merge, std::vector<toollib::LineReader>& input,
              Sources& sources, Failures& failures) {
  for (std::int64_t run = merge.first; run <= merge.last; ++run) {
    std::unique_ptr<toollib::HostFile>& source = sources[static_cast<std::size_t>(run - merge.first)];
    if (source) {
      input.emplace_back(std::move(source));
      continue;
    }
    try {
      input.emplace_back(toollib::host().openread(plan.file(run)));
    } catch (const toollib::HostError&) {
      failures.note({Failure::CANNOT_OPEN, run, {}});
      return false;
    }
  }
  return true;
}

// Standard output, through the descriptor table: the last merge, on the
// main thread, writes there instead of to a last run file that would only
// be copied.
struct StandardOutput {
  void put(std::string_view line) {
    toollib::putrun({reinterpret_cast<const unsigned char*>(line.data()), line.size()},
                    toollib::FD_STDOUT);
  }
};

// Closes the inputs of merge and deletes their run files (a streamed input
// has none), once its output is complete.
void dropruns(const MergePlan& plan, const Merge& merge, std::vector<toollib::LineReader>& input) {
  for (std::size_t k = 0; k < input.size(); ++k) {
    input[k].close();
    std::int64_t run = merge.first + static_cast<std::int64_t>(k);
    if (!plan.streamed(run)) toollib::host().deletefile(plan.file(run));
  }
}

// Merges the run files of merge into sink when it has one (a stream into
// the last merge), else into its own run file. Failures are noted under the
// merge's output run, its place in the sequential order.
void mergeintofile(Key key, const MergePlan& plan, const Merge& merge, Failures& failures,
                   std::unique_ptr<toollib::HostFile> sink) {
  attempt(merge.out, failures, [&] {
    std::vector<toollib::LineReader> input;
    input.reserve(MERGE_WIDTH);
    Sources none;
    if (!openruns(plan, merge, input, none, failures)) return;
    std::optional<toollib::BlockWriter> output;
    if (sink)
      output.emplace(std::move(sink));
    else if (!(output = newrun(merge.out, failures)))
      return;
    mergeruns(key, std::span<toollib::LineReader>(input), *output);
    output->close();
    dropruns(plan, merge, input);
  });
}

// The last merge, on the main thread, into standard output; its streamed
// inputs come from sources.
void mergelast(Key key, const MergePlan& plan, const Merge& merge, Failures& failures, Sources sources) {
  attempt(merge.out, failures, [&] {
    std::vector<toollib::LineReader> input;
    input.reserve(MERGE_WIDTH);
    if (!openruns(plan, merge, input, sources, failures)) return;
    StandardOutput out;
    mergeruns(key, std::span<toollib::LineReader>(input), out);
    dropruns(plan, merge, input);
  });
}

}  // namespace

MergePlan mergeplan(const RunPhase& made, const Workers& workers) {
  std::size_t most = jobsallowed(PENDING_PER_WORKER * workers.size(), made.longest);
  // Each streaming merge holds a worker until the last merge, which needs
  // them all at once, is under way: so no more of them than workers, none
  // with one worker, and with long lines no more than the jobs allowed.
  std::size_t streams = workers.size() >= 2 ? std::min<std::size_t>({workers.size(), MERGE_WIDTH, most}) : 0;
  return MergePlan(made.runs, static_cast<std::int64_t>(streams));
}

void mergephase(Key key, const MergePlan& plan, std::size_t longest, Workers& workers, Failures& failures) {
  std::int64_t runs = plan.runs();
  std::size_t most = jobsallowed(PENDING_PER_WORKER * workers.size(), longest);
  Pending pending;
  // A run is complete once the run phase made it or the merge that makes it
  // (given earlier, as merges are given in order) is done.
  auto complete = [&](std::int64_t run) {
    return run <= runs + plan.groups() || !pending.holds(run - runs);
  };
  {
    // The streams go before the workers are waited for: whatever ends are
    // still held are released first, so a merge blocked writing into one
    // goes on.
    Drain drain{workers};
    std::vector<std::unique_ptr<Stream>> stream(MERGE_WIDTH);
    for (std::int64_t m = plan.groups() + 1; m <= plan.count(); ++m) {
      Merge merge = plan.at(m);
      // A streaming merge, and the last, do not wait for a place among the
      // pending: the streaming ones already there block until the last one
      // reads.
      bool placed = merge.kind == Merge::LAST || merge.kind == Merge::STREAMED;
      workers.waituntil([&] {
        if (failures.any()) return true;
        for (std::int64_t run = merge.first; run <= merge.last; ++run)
          if (!(merge.kind == Merge::LAST && plan.streamed(run)) && !complete(run)) return false;
        return placed || pending.size() < most;
      });
      if (failures.any()) break;
      if (merge.kind == Merge::LAST) {
        Sources sources;
        for (std::int64_t run = merge.first; run <= merge.last; ++run) {
          auto k = static_cast<std::size_t>(run - merge.first);
          if (plan.streamed(run)) sources[k] = stream[k]->takereader();
        }
        mergelast(key, plan, merge, failures, std::move(sources));
        break;
      }
      // A job must be copyable; the writing end travels in a shared holder.
      auto sink = std::make_shared<std::unique_ptr<toollib::HostFile>>();
      if (merge.kind == Merge::STREAMED) {
        stream[merge.slot] = std::make_unique<Stream>(STREAM_SIZE);
        *sink = stream[merge.slot]->takewriter();
      }
      pending.add(m);
      workers.submit([key, &plan, merge, sink, &failures, &pending] {
        mergeintofile(key, plan, merge, failures, std::move(*sink));
        pending.done(merge.number);
      });
    }
  }
  failures.raise();
}

}  // namespace sorttool
