// The merge phase: the job (its sources, its tree of merges, its merge into
// a run file or a stream, and the last merge), and the schedule that gives
// the jobs as nextjob says (see schedule.h). The run files read are deleted
// by a thread of their own.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "library/files.h"
#include "library/host.h"
#include "library/streams.h"
#include "tools/sort/merge.h"
#include "tools/sort/plan.h"
#include "tools/sort/runfiles.h"
#include "tools/sort/schedule.h"
#include "tools/sort/sort.h"
#include "tools/sort/stream.h"
#include "tools/sort/workers.h"

namespace sorttool {

std::size_t notabove(Key key, std::string_view lines, const Keyed& bound) {
  // The line that ends at end, a line end past lo.
  auto ending = [&](std::size_t lo, std::size_t end) {
    std::size_t start = end >= 2 ? lines.rfind('\n', end - 2) : std::string_view::npos;
    start = start == std::string_view::npos || start < lo ? lo : start + 1;
    return lines.substr(start, end - start);
  };
  auto above = [&](std::size_t lo, std::size_t end) { return keycmp(key, ending(lo, end), bound.line) > 0; };
  if (lines.empty() || !above(0, lines.size())) return lines.size();
  // Every line that ends at or before lo is not above bound; the one that
  // ends at hi is.
  std::size_t lo = 0;
  std::size_t hi = lines.size();
  for (;;) {
    // A line end strictly between lo and hi, if there is one: the first
    // from the middle on, or else the last before it.
    std::size_t mid = lo + (hi - lo) / 2;
    std::size_t end = lines.find('\n', mid) + 1;
    if (end == hi) {
      std::size_t before = mid > lo ? lines.rfind('\n', mid - 1) : std::string_view::npos;
      if (before == std::string_view::npos || before < lo) return lo;
      end = before + 1;
    }
    (above(lo, end) ? hi : lo) = end;
  }
}

Progress::Progress(const MergePlan& plan)
    : plan_(plan),
      state_(static_cast<std::size_t>(plan.count()) + 1, WAITING),
      hold_(static_cast<std::size_t>(plan.count()) + 1) {}

void Progress::groupdone(std::int64_t g) { state_[static_cast<std::size_t>(g)] = DONE; }

void Progress::given(std::int64_t m, Hold hold) {
  state_[static_cast<std::size_t>(m)] = GIVEN;
  hold_[static_cast<std::size_t>(m)] = hold;
  held_ = held_ + hold;
  ++running_;
  newest_ = std::max(newest_, m);
}

void Progress::done(std::int64_t m) {
  state_[static_cast<std::size_t>(m)] = DONE;
  held_ = held_ - hold_[static_cast<std::size_t>(m)];
  --running_;
}

void Progress::end() {
  ended_ = true;
  // The jobs passed over while the input was read are waiting again.
  from_ = 0;
}

bool Progress::complete(std::int64_t run) const {
  if (plan_.original(run)) return ended_;
  std::int64_t m = run - plan_.base() - plan_.runs();
  return state_[static_cast<std::size_t>(m)] == DONE || (ended_ && plan_.group(run));
}

std::int64_t Progress::firstwaiting() const {
  from_ = std::max(from_, plan_.groups() + 1);
  for (; from_ <= plan_.count(); ++from_) {
    Merge merge = plan_.at(from_);
    if (merge.kind != Merge::CARRIED && merge.kind != Merge::GROUP && !isgiven(from_) &&
        (ended_ || !plan_.waitsforend(from_)))
      break;
  }
  return from_;
}

std::optional<NextJob> nextjob(const MergePlan& plan, const Progress& progress, const Allowance& allowance) {
  std::int64_t m = progress.firstwaiting();
  if (m > plan.count() || m > allowance.newest) return std::nullopt;
  Merge merge = plan.at(m);
  // Streams and the last merge wait for the end, the jobs after them too.
  if (!progress.ended() && merge.kind != Merge::FILES) return std::nullopt;
  std::vector<std::int64_t> reads = plan.reads(m);
  auto streams = std::count_if(reads.begin(), reads.end(), [&](std::int64_t run) { return plan.streamed(run); });
  if (!std::all_of(reads.begin(), reads.end(), [&](std::int64_t run) { return plan.streamed(run) || progress.complete(run); }))
    return std::nullopt;
  NextJob next{m, jobhold(static_cast<std::int64_t>(reads.size()), streams)};
  // The last job does not wait for room: its files are within the budget
  // with the streams', which block until it reads. A streaming job waits
  // for room, but not within the jobs allowed.
  if (merge.kind == Merge::LAST) return next;
  std::size_t most = merge.kind == Merge::STREAMED ? SIZE_MAX : allowance.most;
  bool room = (progress.running() == 0 && allowance.alone) ||
              (progress.running() < most && (progress.held() + next.hold).within(allowance.budget));
  if (!room) return std::nullopt;
  return next;
}

namespace {

constexpr std::size_t STREAM_SIZE = 1 << 18;  // bytes in flight in a stream
// Merges given to the workers and not yet done, for each worker: enough to
// keep them busy, few enough that memory does not grow with the input.
constexpr std::size_t PENDING_PER_WORKER = 2;

// How many jobs may be given and not yet done: PENDING_PER_WORKER for each
// worker, fewer with long lines.
std::size_t mostjobs(const Workers& workers, std::size_t longest) {
  return jobsallowed(PENDING_PER_WORKER * workers.size(), longest);
}

// The reading ends of the streams a job reads, by the run each carries.
using Sources = std::map<std::int64_t, std::unique_ptr<toollib::HostFile>>;

// Which runs of a plan the run phase made: all of them, or, for an input
// cut after its runs were counted, the first leaves original runs and the
// merges of the run phase begun among them. A run never made is read as an
// empty one.
struct Made {
  std::int64_t leaves = INT64_MAX;
  bool has(const MergePlan& plan, std::int64_t run) const {
    if (plan.original(run)) return run - plan.base() <= leaves;
    return !plan.group(run) || plan.firstrun(run) - plan.base() <= leaves;
  }
};

// One input of a merge in a job: a run file or a stream, read line by line,
// a carried merge of inputs of its own, or, for a run never made, nothing.
using Node = MergeNode<ReaderSource>;

// A job's tree of merges: its root, the merge of the job, over the merges it
// carries, down to the files it reads.
class Job {
 public:
  Job(Key key, const MergePlan& plan, Made made) : key_(key), plan_(plan), made_(made) {}

  // Opens the files of merge m and of the merges it carries, a streamed
  // input from sources; false, with the failure noted, when a run file
  // cannot be opened.
  bool open(std::int64_t m, Sources& sources, Failures& failures) {
    Opener opener{*this, sources, failures, {}, {}};
    plan_.walk(m, opener);
    if (opener.failed) return false;
    root_ = std::move(opener.root);
    return true;
  }
  template <class Output>
  void merge(Output& out) {
    root_.merge->merger.pour(out);
  }
  // Closes the files read and has the run files among them deleted by
  // deleter, once the job's output is complete; a failure is noted under run.
  void drop(Workers& deleter, Failures& failures, std::int64_t run) {
    for (auto& file : files_) file->close();
    deleter.submit([names = std::move(names_), &failures, run] {
      attempt(run, failures, [&] {
        for (const std::string& name : names) toollib::host().deletefile(name);
      });
    });
  }

 private:
  // Builds the tree as the plan walks it: the inputs of each merge entered
  // gather on a stack until it is left.
  struct Opener {
    Job& job;
    Sources& sources;
    Failures& failures;
    std::vector<std::vector<Node>> open;
    Node root;
    bool failed = false;

    void enter(std::int64_t) {
      open.emplace_back();
      open.back().reserve(MERGE_WIDTH);
    }
    void read(std::int64_t run) {
      if (failed) return;
      if (!job.made_.has(job.plan_, run)) {
        open.back().push_back(Node{{job.key_, nullptr}, nullptr});
        return;
      }
      std::unique_ptr<toollib::HostFile> file;
      std::size_t block = toollib::FILE_BLOCK;  // a stream's
      if (job.plan_.streamed(run)) {
        file = std::move(sources.at(run));
      } else {
        try {
          job.names_.push_back(job.plan_.file(run));
          file = toollib::host().openread(job.names_.back());
          block = READ_BLOCK;
        } catch (const toollib::HostError&) {
          failures.note({Failure::CANNOT_OPEN, run, {}});
          failed = true;
          return;
        }
      }
      job.files_.push_back(std::make_unique<toollib::LineReader>(std::move(file), block));
      open.back().push_back(Node{{job.key_, job.files_.back().get()}, nullptr});
    }
    void leave() {
      Node merged{{job.key_, nullptr}, std::make_unique<Node::Merged>(job.key_, std::move(open.back()))};
      open.pop_back();
      if (open.empty())
        root = std::move(merged);
      else
        open.back().push_back(std::move(merged));
    }
  };

  Key key_;
  const MergePlan& plan_;
  Made made_;
  std::vector<std::unique_ptr<toollib::LineReader>> files_;
  // The run files among them: what a worker running the job reads of the
  // plan is settled when it is opened, before streams are laid over it.
  std::vector<std::string> names_;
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

// The job of merge, opened, into sink when it has one (a stream), else into
// its own run file. Failures are noted under the merge's output run, its
// place in the sequential order.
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

// The single run the run phase left, copied to standard output. It is
// opened with mustopen: a failure is reported, never read through FD_FAILED.
void copyrun(const std::string& file) {
  toollib::String name(file);
  int in = toollib::mustopen(name, toollib::MODE_READ);
  toollib::fcopy(in, toollib::FD_STDOUT);
  toollib::close(in);
  toollib::remove(name);
}

// Merges the two parts of an input read past its count, each left whole in
// the files of runs parts, into standard output; failures are noted under
// run.
void mergeparts(Key key, const std::array<std::int64_t, 2>& parts, const std::array<std::string, 2>& files,
                std::int64_t run, Failures& failures, Workers& deleter) {
  attempt(run, failures, [&] {
    std::vector<std::unique_ptr<toollib::LineReader>> readers;
    std::vector<ReaderSource> inputs;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      try {
        readers.push_back(std::make_unique<toollib::LineReader>(toollib::host().openread(files[k]), READ_BLOCK));
      } catch (const toollib::HostError&) {
        failures.note({Failure::CANNOT_OPEN, parts[k], {}});
        return;
      }
      inputs.push_back({key, readers.back().get()});
    }
    StandardOutput out;
    mergeruns(key, std::span<ReaderSource>(inputs), out);
    for (auto& reader : readers) reader->close();
    deleter.submit([files, &failures, run] {
      attempt(run, failures, [&] {
        for (const std::string& name : files) toollib::host().deletefile(name);
      });
    });
  });
}

}  // namespace

// What the schedule keeps. Only the main thread changes it, but for the
// count, and what the workers tell of the groups and jobs done, under lock.
struct Schedule::State {
  Key key;
  Workers& workers;
  Failures& failures;
  std::atomic<std::size_t> largest{0};  // the bytes of the largest run counted, before count is set
  std::atomic<std::int64_t> count{0};  // the runs counted ahead; 0 until then
  int levels;
  Hold budget;                          // of the jobs given once the input is read
  Hold early;                           // of those given while it is read
  std::mutex lock;
  std::optional<MergePlan> plan;        // the plan, once the number of runs is known
  std::optional<Progress> progress;     // of that plan
  std::vector<bool> groupsdone;         // by group, those done before the plan was made
  std::int64_t earlynewest = 0;         // the newest merge that may go while the input is read
  int unitheight = 1;                   // of the run phase's merges, once the plan is made
  // Deleting a run file can take milliseconds where the file system hands
  // the freed room back to the device: one thread of its own does it, so
  // that the merges never wait for it.
  Workers deleter;

  State(Key k, Workers& w, Failures& f, std::size_t room)
      : key(k),
        workers(w),
        failures(f),
        levels(levelsfor(mergebudget(w.size(), toollib::host().openlimit()))),
        budget(mergebudget(w.size(), toollib::host().openlimit())),
        early(earlybudget(w.size(), toollib::host().openlimit())),
        deleter(1, room) {}

  // Under lock.
  std::optional<NextJob> next(const MergePlan& of, const Progress& seen, const Allowance& allowance) {
    std::lock_guard<std::mutex> hold(lock);
    return nextjob(of, seen, allowance);
  }

  // Opens the job of merge of plan and gives it to the workers, into the
  // stream sink when it has one; false, with the failure noted, when it
  // cannot be opened.
  bool give(const MergePlan& of, Progress& seen, const Made& made, const Merge& merge, Hold hold, Sources sources,
            std::unique_ptr<toollib::HostFile> sink) {
    // A job must be copyable; the writing end travels in a shared holder,
    // made before the job's files are opened: they may take the last
    // descriptor, and the sanitizers' check of a new object needs one. The
    // holders are moved, never copied, and let go before the job is done:
    // nothing is left to free once the next job may take its files. The
    // job's files are opened here, so that their blocks come from the main
    // thread's heap, where every job gives them back, rather than from a
    // heap for each worker that keeps the most its jobs held.
    auto out = std::make_shared<std::unique_ptr<toollib::HostFile>>(std::move(sink));
    auto job = std::make_shared<Job>(key, of, made);
    bool opened = false;
    attempt(merge.out, failures, [&] { opened = job->open(merge.number, sources, failures); });
    if (!opened) return false;
    {
      std::lock_guard<std::mutex> held(lock);
      seen.given(merge.number, hold);
    }
    workers.submit([this, merge, &seen, job = std::move(job), out = std::move(out)]() mutable {
      mergeintofile(merge, *job, failures, std::move(*out), deleter);
      job.reset();
      out.reset();
      std::lock_guard<std::mutex> held(lock);
      seen.done(merge.number);
    });
    return true;
  }

  // Does the merges of plan not yet given, in order, the last on this
  // thread into standard output, or, when intofile, into its run file.
  void merges(const MergePlan& of, Progress& seen, const Made& made, bool intofile, std::size_t longest) {
    // The streams go before the workers are waited for: whatever ends are
    // still held are released first, so a merge blocked writing into one
    // goes on.
    Drain drain{workers};
    std::map<std::int64_t, std::unique_ptr<Stream>> stream;  // by the run it carries
    Allowance allowance{budget, mostjobs(workers, longest), true, of.count()};
    for (;;) {
      // Without threads every job given is done, and nothing is waited for.
      std::optional<NextJob> job = next(of, seen, allowance);
      if (!job) workers.waituntil([&] { return (job = next(of, seen, allowance)) || failures.any(); });
      // A failure noted before a job was done is seen here, after it.
      if (!job || failures.any()) return;
      Merge merge = of.at(job->m);
      Sources sources;
      attempt(merge.out, failures, [&] {
        for (std::int64_t run = merge.first; run <= merge.last; ++run)
          if (of.streamed(run)) sources.emplace(run, stream.at(run)->takereader());
      });
      if (failures.any()) return;
      if (merge.kind == Merge::LAST) {
        attempt(merge.out, failures, [&] {
          Job last(key, of, made);
          if (!last.open(merge.number, sources, failures)) return;
          if (intofile) {
            std::optional<toollib::BlockWriter> output = newrun(merge.out, failures);
            if (!output) return;
            last.merge(*output);
            output->close();
          } else {
            StandardOutput output;
            last.merge(output);
          }
          last.drop(deleter, failures, merge.out);
        });
        return;
      }
      std::unique_ptr<toollib::HostFile> sink;
      if (merge.kind == Merge::STREAMED)
        sink = stream.emplace(merge.out, std::make_unique<Stream>(STREAM_SIZE)).first->second->takewriter();
      if (!give(of, seen, made, merge, job->hold, std::move(sources), std::move(sink))) return;
    }
  }
};

Schedule::Schedule(Key key, Workers& workers, Failures& failures, std::size_t room)
    : state_(std::make_unique<State>(key, workers, failures, room)) {}

Schedule::~Schedule() {
  state_->workers.wait();
  state_->deleter.wait();
}

void Schedule::counted(std::int64_t runs, std::size_t largest) {
  state_->largest = largest;
  state_->count = runs;
}

std::int64_t Schedule::planned() const { return state_->plan ? state_->plan->runs() : 0; }

std::int64_t Schedule::plannedlast() const { return state_->plan->lastrun(); }

void Schedule::units(int height) { state_->unitheight = height; }

Unit Schedule::unit(std::int64_t run) const {
  const MergePlan& plan = *state_->plan;
  std::int64_t made = plan.unit(run);
  if (made == run) return {};
  Unit unit{made - plan.base() - plan.runs(), plan.height(made), 1};
  for (int h = 0; h < unit.height; ++h) unit.runs *= MERGE_WIDTH;
  return unit;
}

void Schedule::groupdone(std::int64_t first, std::int64_t merge) {
  State& s = *state_;
  if (merge == 0) return;
  std::int64_t g = merge;
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.progress) {
    // A group past the plan's is of the runs read past the count.
    if (first <= s.plan->runs()) s.progress->groupdone(g);
    return;
  }
  if (s.groupsdone.size() < static_cast<std::size_t>(g) + 1) s.groupsdone.resize(static_cast<std::size_t>(g) + 1);
  s.groupsdone[static_cast<std::size_t>(g)] = true;
}

void Schedule::giveready(std::int64_t runs, std::size_t longest) {
  State& s = *state_;
  if (!s.plan) {
    // A count the run phase has reached already came too late to be of use.
    std::int64_t count = s.count;
    if (count <= runs) return;
    std::lock_guard<std::mutex> hold(s.lock);
    s.plan.emplace(count, s.levels);
    int height = std::min(s.unitheight, unitheight(s.workers.size(), s.largest));
    if (height > 1) s.plan->units(height, runs + 1);
    s.progress.emplace(*s.plan);
    for (std::size_t g = 1; g < s.groupsdone.size() && g <= static_cast<std::size_t>(s.plan->groups()); ++g)
      if (s.groupsdone[g]) s.progress->groupdone(static_cast<std::int64_t>(g));
    s.groupsdone.clear();
    // The merges that would stream at the end wait for it.
    s.earlynewest = s.plan->count() - 1 - streamsfor(*s.plan, s.workers.size(), mostjobs(s.workers, longest), s.budget);
  }
  Allowance allowance{s.early, mostjobs(s.workers, longest), false, s.earlynewest};
  while (!s.failures.any()) {
    std::optional<NextJob> job = s.next(*s.plan, *s.progress, allowance);
    if (!job || s.failures.any()) return;
    if (!s.give(*s.plan, *s.progress, {}, s.plan->at(job->m), job->hold, {}, nullptr)) return;
  }
}

void Schedule::mergeall(const RunPhase& made) {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.plan) {
      s.plan.emplace(made.runs, s.levels);
      s.progress.emplace(*s.plan);
    }
    s.progress->end();
  }
  MergePlan& plan = *s.plan;
  // What a cut input made of the plan for its count.
  Made cut{made.runs};
  if (made.more == 0) {
    if (plan.count() <= plan.groups()) {
      copyrun(plan.file(plan.lastrun()));
      return;
    }
    std::size_t most = std::min<std::size_t>(mostjobs(s.workers, made.longest),
                                             static_cast<std::size_t>(plan.streamable(s.progress->newestgiven())));
    plan.stream(streamsfor(plan, s.workers.size(), most, s.budget));
    s.merges(plan, *s.progress, cut, false, made.longest);
  } else {
    // The runs past the count make a plan of their own; each part is
    // merged into one run file, and the two into standard output.
    MergePlan more(made.more, s.levels, plan.lastrun());
    Progress seen(more);
    seen.end();
    s.merges(plan, *s.progress, cut, true, made.longest);
    if (!s.failures.any() && more.count() > more.groups()) s.merges(more, seen, {}, true, made.longest);
    s.workers.wait();
    if (!s.failures.any())
      mergeparts(s.key, {plan.lastrun(), more.lastrun()}, {plan.file(plan.lastrun()), more.file(more.lastrun())},
                 more.lastrun() + 1, s.failures, s.deleter);
  }
  s.workers.wait();
  s.deleter.wait();
  s.failures.raise();
}

}  // namespace sorttool
