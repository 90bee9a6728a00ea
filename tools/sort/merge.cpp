// The merge phase: the jobs of the plan, each a merge that is not a group
// and not carried, with the carried merges under it; each is given to the
// workers in the sequential order once the run files it reads are complete,
// while the file blocks of the jobs in progress fit the budget, and, when
// the runs were counted ahead, from the moment their runs are made (see
// Schedule in sort.h). The last is done by the main thread, straight into
// standard output. The run files read are deleted by a thread of their own.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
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

constexpr std::size_t STREAM_SIZE = 1 << 18;  // bytes in flight in a stream
// Merges given to the workers and not yet done, for each worker: enough to
// keep them busy, few enough that memory does not grow with the input.
constexpr std::size_t PENDING_PER_WORKER = 2;
// Each thread's share of MERGE_BUDGET.
constexpr std::size_t BUDGET_PER_THREAD = std::size_t{2} << 20;

// What jobs hold: open files and the bytes of their blocks.
struct Hold {
  std::int64_t files = 0;
  std::size_t bytes = 0;
  bool within(const Hold& budget) const { return files <= budget.files && bytes <= budget.bytes; }
  Hold operator+(const Hold& other) const { return {files + other.files, bytes + other.bytes}; }
  Hold operator-(const Hold& other) const { return {files - other.files, bytes - other.bytes}; }
};

// What a job that reads this many run files into one output holds.
Hold jobhold(std::int64_t reads) {
  return {reads + 1, static_cast<std::size_t>(reads) * READ_BLOCK + toollib::FILE_BLOCK};
}

// The runs that the job of merge m reads: its inputs, through the merges
// it carries.
void leafruns(const MergePlan& plan, std::int64_t m, std::vector<std::int64_t>& runs) {
  Merge merge = plan.at(m);
  for (std::int64_t run = merge.first; run <= merge.last; ++run) {
    if (plan.carried(run))
      leafruns(plan, run - plan.runs(), runs);
    else
      runs.push_back(run);
  }
}

// How many jobs may be given and not yet done: PENDING_PER_WORKER for each
// worker, fewer with long lines.
std::size_t mostjobs(const Workers& workers, std::size_t longest) {
  return jobsallowed(PENDING_PER_WORKER * workers.size(), longest);
}

// What the job that reads these runs holds: a stream among them is read
// through a write block's size.
Hold jobhold(const MergePlan& plan, const std::vector<std::int64_t>& reads) {
  Hold held = jobhold(static_cast<std::int64_t>(reads.size()));
  for (std::int64_t run : reads)
    if (plan.streamed(run)) held.bytes += toollib::FILE_BLOCK - READ_BLOCK;
  return held;
}

// The merges given to the workers and not yet done, with what each holds.
class Pending {
 public:
  void add(std::int64_t m, Hold job) {
    std::lock_guard<std::mutex> hold(lock_);
    merges_.emplace(m, job);
    held_ = held_ + job;
  }
  void done(std::int64_t m) {
    std::lock_guard<std::mutex> hold(lock_);
    auto at = merges_.find(m);
    held_ = held_ - at->second;
    merges_.erase(at);
  }
  bool holds(std::int64_t m) const {
    std::lock_guard<std::mutex> hold(lock_);
    return merges_.contains(m);
  }
  // Whether a job that holds this much more may start: within the budget,
  // and within most jobs, or alone.
  bool room(Hold job, Hold budget, std::size_t most) const {
    std::lock_guard<std::mutex> hold(lock_);
    return merges_.empty() || (merges_.size() < most && (held_ + job).within(budget));
  }

 private:
  mutable std::mutex lock_;
  std::map<std::int64_t, Hold> merges_;
  Hold held_;
};

// The ends a job reads its streamed inputs from instead of run files, by
// input (run - first).
using Sources = std::array<std::unique_ptr<toollib::HostFile>, MERGE_WIDTH>;

// One input of a merge in a job: a run file or a stream, read line by line,
// or a carried merge of inputs of its own.
struct Node {
  Key key;
  toollib::LineReader* file = nullptr;
  struct Carried;
  std::unique_ptr<Carried> merge;

  bool next(Keyed& line);
};

struct Node::Carried {
  std::vector<Node> inputs;
  Merger<Node> merger;
  Carried(Key key, std::vector<Node> in) : inputs(std::move(in)), merger(key, std::span<Node>(inputs)) {}
};

bool Node::next(Keyed& line) {
  if (merge) return merge->merger.next(line);
  if (!file->next(line.line)) return false;
  line.prefix = keyprefix(key, line.line);
  return true;
}

inline bool fill(Key, Node& source, Keyed& slot) { return source.next(slot); }

// A job's tree of merges: its root, the merge of the job, over the merges it
// carries, down to the files it reads.
class Job {
 public:
  Job(Key key, const MergePlan& plan) : key_(key), plan_(plan) {}

  // Opens the files of merge m and of the merges it carries, a streamed
  // input from sources; false, with the failure noted, when a run file
  // cannot be opened.
  bool open(std::int64_t m, Sources& sources, Failures& failures) {
    std::optional<Node> root = node(m, sources, failures);
    if (!root) return false;
    root_ = std::move(*root);
    return true;
  }
  template <class Output>
  void merge(Output& out) {
    Keyed line;
    while (root_.next(line)) out.put(line.line);
  }
  // Closes the files read and has the run files among them deleted by
  // deleter, once the job's output is complete; a failure is noted under run.
  void drop(Workers& deleter, Failures& failures, std::int64_t run) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < files_.size(); ++k) {
      files_[k]->close();
      if (!plan_.streamed(runs_[k])) names.push_back(plan_.file(runs_[k]));
    }
    deleter.submit([names = std::move(names), &failures, run] {
      attempt(run, failures, [&] {
        for (const std::string& name : names) toollib::host().deletefile(name);
      });
    });
  }

 private:
  std::optional<Node> node(std::int64_t m, Sources& sources, Failures& failures) {
    Merge merge = plan_.at(m);
    std::vector<Node> inputs;
    inputs.reserve(MERGE_WIDTH);
    for (std::int64_t run = merge.first; run <= merge.last; ++run) {
      if (plan_.carried(run)) {
        std::optional<Node> input = node(run - plan_.runs(), sources, failures);
        if (!input) return std::nullopt;
        inputs.push_back(std::move(*input));
        continue;
      }
      std::unique_ptr<toollib::HostFile>& source = sources[static_cast<std::size_t>(run - merge.first)];
      std::unique_ptr<toollib::HostFile> file;
      std::size_t block = toollib::FILE_BLOCK;  // a stream's
      if (plan_.streamed(run)) {
        file = std::move(source);
      } else {
        try {
          file = toollib::host().openread(plan_.file(run));
          block = READ_BLOCK;
        } catch (const toollib::HostError&) {
          failures.note({Failure::CANNOT_OPEN, run, {}});
          return std::nullopt;
        }
      }
      files_.push_back(std::make_unique<toollib::LineReader>(std::move(file), block));
      runs_.push_back(run);
      inputs.push_back(Node{key_, files_.back().get(), nullptr});
    }
    Node n{key_, nullptr, std::make_unique<Node::Carried>(key_, std::move(inputs))};
    return n;
  }

  Key key_;
  const MergePlan& plan_;
  std::vector<std::unique_ptr<toollib::LineReader>> files_;
  std::vector<std::int64_t> runs_;  // the run each file holds
  Node root_;
};

// Standard output, through the descriptor table: the last merge, on the
// main thread, writes there instead of to a last run file that would only
// be copied.
struct StandardOutput {
  void put(std::string_view line) {
    toollib::putrun({reinterpret_cast<const unsigned char*>(line.data()), line.size()},
                    toollib::FD_STDOUT);
  }
};

// The job of merge, opened, into sink when it has one (a stream into the
// last merge), else into its own run file. Failures are noted under the
// merge's output run, its place in the sequential order.
void mergeintofile(const Merge& merge, Job& job, Failures& failures, std::unique_ptr<toollib::HostFile> sink,
                   Workers& deleter) {
  attempt(merge.out, failures, [&] {
    std::optional<toollib::BlockWriter> output;
    if (sink)
      output.emplace(std::move(sink));
    else if (!(output = newrun(merge.out, failures)))
      return;
    job.merge(*output);
    output->close();
    job.drop(deleter, failures, merge.out);
  });
}

// The last job, on the main thread, into standard output; its streamed
// inputs come from sources.
void mergelast(Key key, const MergePlan& plan, const Merge& merge, Failures& failures, Sources sources,
               Workers& deleter) {
  attempt(merge.out, failures, [&] {
    Job job(key, plan);
    if (!job.open(merge.number, sources, failures)) return;
    StandardOutput out;
    job.merge(out);
    job.drop(deleter, failures, merge.out);
  });
}

// What the jobs in progress may hold together, their outputs among them:
// blocks within a budget that grows with the threads, up to MERGE_BUDGET,
// and no more files than the open-file limit leaves, but always enough for
// one merge of five into a file.
Hold budget(const Workers& workers) {
  std::size_t bytes = std::min(MERGE_BUDGET, (workers.size() + 1) * BUDGET_PER_THREAD);
  std::size_t limit = toollib::host().openlimit();
  // Each file holds a read block at least.
  auto files = static_cast<std::int64_t>(std::min(bytes / READ_BLOCK, limit > SPARE_FILES ? limit - SPARE_FILES : 0));
  Hold least = jobhold(MERGE_WIDTH);
  return {std::max(files, least.files), std::max(bytes, least.bytes)};
}

// The most levels of the tree, up to LEVELS_IN_MEMORY, whose job (its
// files and its output) fits the budget.
int levelsfor(Hold budget) {
  int levels = 1;
  for (std::int64_t reads = MERGE_WIDTH * MERGE_WIDTH; levels < LEVELS_IN_MEMORY && jobhold(reads).within(budget);
       reads *= MERGE_WIDTH)
    ++levels;
  return levels;
}

}  // namespace

MergePlan mergeplan(const RunPhase& made, const Workers& workers) {
  std::size_t most = mostjobs(workers, made.longest);
  // Each streaming merge holds a worker until the merge that takes its
  // output is under way, and all of them run at once: so no more of them
  // than workers, none with one worker, with long lines no more than the
  // jobs allowed, and no more than the budget holds with the last merge's
  // own files.
  std::size_t streams = workers.size() >= 2 ? std::min<std::size_t>(workers.size(), most) : 0;
  Hold allowed = budget(workers);
  int levels = levelsfor(allowed);
  for (;; --streams) {
    MergePlan plan(made.runs, static_cast<std::int64_t>(streams), levels);
    if (streams == 0 || plan.count() <= plan.groups()) return plan;
    // The last job and the streamed ones all run at once.
    Hold held;
    std::vector<std::int64_t> reads;
    for (std::int64_t m = plan.count(); m > plan.groups() && (m == plan.count() || plan.streamed(plan.runs() + m)); --m) {
      reads.clear();
      leafruns(plan, m, reads);
      held = held + jobhold(plan, reads);
    }
    if (held.within(allowed)) return plan;
  }
}

// What the schedule keeps. Only the main thread changes it, but for the
// count and what the pending sets are told.
struct Schedule::State {
  Key key;
  Workers& workers;
  Failures& failures;
  std::atomic<std::int64_t> count{0};  // the runs counted ahead; 0 until then
  std::optional<MergePlan> early;      // the plan for that count, once known
  const MergePlan* plan = nullptr;     // the plan jobs are given from
  Pending groups;                      // group jobs given and not yet done
  std::int64_t groupsgiven = 0;        // whole groups given
  bool ended = false;                  // the run phase is over
  Pending jobs;
  std::int64_t next = 0;               // the merge to look at next
  std::vector<std::int64_t> parked;    // jobs passed over, each waiting for the end
  bool givenearly = false;             // jobs were given while the run phase read
  Hold allowed;
  std::vector<std::int64_t> reads;     // the runs of the job in hand
  // Deleting a run file can take milliseconds where the file system hands
  // the freed room back to the device: one thread of its own does it, so
  // that the merges never wait for it.
  Workers deleter;

  State(Key k, Workers& w, Failures& f, std::size_t room)
      : key(k), workers(w), failures(f), allowed(budget(w)), deleter(1, room) {}

  bool isparked(std::int64_t m) const { return std::find(parked.begin(), parked.end(), m) != parked.end(); }
  bool given(std::int64_t m) const { return m < next && !isparked(m); }
  // Whether run is complete: made by the run phase or by a job done.
  bool complete(std::int64_t run) const {
    std::int64_t runs = plan->runs();
    if (run <= runs) return ended && !groups.holds(0);
    if (run <= runs + plan->groups()) return run - runs <= groupsgiven && !groups.holds(run - runs);
    return given(run - runs) && !jobs.holds(run - runs);
  }
  // Whether the job of the runs read must wait for the end of the input:
  // it reads runs of the last, partial group, or what a job waiting so does.
  bool waitsforend() const {
    std::int64_t runs = plan->runs();
    return std::any_of(reads.begin(), reads.end(), [&](std::int64_t run) {
      return run <= runs || (run > runs + plan->groups() && isparked(run - runs));
    });
  }
  // The runs the job of merge m reads, into reads, and what the job holds.
  Hold readsof(std::int64_t m) {
    reads.clear();
    leafruns(*plan, m, reads);
    return jobhold(*plan, reads);
  }
  bool ready() const {
    return std::all_of(reads.begin(), reads.end(), [&](std::int64_t run) { return plan->streamed(run) || complete(run); });
  }
  // Opens the job of merge and gives it to the workers, into the stream
  // sink when it has one; false, with the failure noted, when it cannot be
  // opened.
  bool give(const Merge& merge, Hold hold, Sources sources, std::unique_ptr<toollib::HostFile> sink) {
    // A job must be copyable; the writing end travels in a shared holder,
    // made before the job's files are opened: they may take the last
    // descriptor, and the sanitizers' check of a new object needs one. The
    // holders are moved, never copied, and let go before the job is done:
    // nothing is left to free once the next job may take its files. The
    // job's files are opened here, so that their blocks come from the main
    // thread's heap, where every job gives them back, rather than from a
    // heap for each worker that keeps the most its jobs held.
    auto out = std::make_shared<std::unique_ptr<toollib::HostFile>>(std::move(sink));
    auto job = std::make_shared<Job>(key, *plan);
    bool opened = false;
    attempt(merge.out, failures, [&] { opened = job->open(merge.number, sources, failures); });
    if (!opened) return false;
    jobs.add(merge.number, hold);
    workers.submit([this, merge, job = std::move(job), out = std::move(out)]() mutable {
      mergeintofile(merge, *job, failures, std::move(*out), deleter);
      job.reset();
      out.reset();
      jobs.done(merge.number);
    });
    return true;
  }
};

Schedule::Schedule(Key key, Workers& workers, Failures& failures, std::size_t room)
    : state_(std::make_unique<State>(key, workers, failures, room)) {}

Schedule::~Schedule() {
  state_->workers.wait();
  state_->deleter.wait();
}

void Schedule::groupgiven(std::int64_t g) {
  state_->groups.add(g, {});
  if (g > 0) state_->groupsgiven = g;
}

void Schedule::groupdone(std::int64_t g) { state_->groups.done(g); }

void Schedule::counted(std::int64_t runs) { state_->count = runs; }

void Schedule::poll(std::size_t longest) {
  State& s = *state_;
  if (!s.early) {
    std::int64_t runs = s.count;
    if (runs == 0) return;
    s.plan = &s.early.emplace(mergeplan({runs, longest}, s.workers));
    s.next = s.plan->groups() + 1;
  }
  const MergePlan& plan = *s.plan;
  std::size_t most = mostjobs(s.workers, longest);
  // Only jobs into run files: the streamed ones and the last wait for the
  // end, and the jobs after them with them.
  for (; s.next <= plan.count() && !s.failures.any(); ++s.next) {
    Merge merge = plan.at(s.next);
    if (merge.kind == Merge::CARRIED) continue;
    if (merge.kind != Merge::FILES) return;
    Hold hold = s.readsof(merge.number);
    if (s.waitsforend()) {
      s.parked.push_back(merge.number);
      continue;
    }
    if (!s.ready() || !s.jobs.room(hold, s.allowed, most)) return;
    if (!s.give(merge, hold, {}, nullptr)) return;
    s.givenearly = true;
  }
}

void Schedule::confirm(std::int64_t runs) {
  State& s = *state_;
  s.ended = true;
  if (s.givenearly && s.early->runs() != runs) s.failures.note({Failure::CHANGED, runs, {}});
  s.failures.raise();
}

void Schedule::finish(const MergePlan& plan, std::size_t longest) {
  State& s = *state_;
  // The jobs given while the run phase read are the same in plan: each is
  // older than every merge that streams in either plan, and only streaming
  // sets one plan apart from the other. Without them, all starts afresh.
  if (!s.givenearly) {
    s.next = plan.groups() + 1;
    s.parked.clear();
  }
  s.plan = &plan;
  std::size_t most = mostjobs(s.workers, longest);
  {
    // The streams go before the workers are waited for: whatever ends are
    // still held are released first, so a merge blocked writing into one
    // goes on.
    Drain drain{s.workers};
    std::map<std::int64_t, std::unique_ptr<Stream>> stream;  // by the run it carries
    // The reading ends of the job's streamed inputs, by input.
    auto sourcesof = [&](const Merge& merge) {
      Sources sources;
      for (std::int64_t run = merge.first; run <= merge.last; ++run)
        if (plan.streamed(run)) sources[static_cast<std::size_t>(run - merge.first)] = stream.at(run)->takereader();
      return sources;
    };
    // The jobs passed over, then the rest, in order: every job is given
    // after those that make its inputs, all counted as given from here on.
    std::vector<std::int64_t> order = std::move(s.parked);
    s.parked.clear();
    for (std::int64_t m = s.next; m <= plan.count(); ++m) order.push_back(m);
    s.next = plan.count() + 1;
    for (std::int64_t m : order) {
      Merge merge = plan.at(m);
      if (merge.kind == Merge::CARRIED) continue;
      Hold hold = s.readsof(m);
      // A streamed input is read while it is made. The last job does not
      // wait for room: its files are within the budget with the streams',
      // which block until it reads. A streaming job waits for room, but not
      // within the jobs allowed.
      s.workers.waituntil([&] {
        if (s.failures.any()) return true;
        if (!s.ready()) return false;
        if (merge.kind == Merge::LAST) return true;
        return s.jobs.room(hold, s.allowed, merge.kind == Merge::STREAMED ? SIZE_MAX : most);
      });
      if (s.failures.any()) break;
      if (merge.kind == Merge::LAST) {
        mergelast(s.key, plan, merge, s.failures, sourcesof(merge), s.deleter);
        break;
      }
      std::unique_ptr<toollib::HostFile> sink;
      if (merge.kind == Merge::STREAMED) sink = stream.emplace(merge.out, std::make_unique<Stream>(STREAM_SIZE)).first->second->takewriter();
      Sources sources;
      attempt(merge.out, s.failures, [&] { sources = sourcesof(merge); });
      if (s.failures.any() || !s.give(merge, hold, std::move(sources), std::move(sink))) break;
    }
  }
  s.deleter.wait();
  s.failures.raise();
}

}  // namespace sorttool
