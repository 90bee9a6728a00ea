// The merge phase's schedule: which job of a plan goes next, as a pure
// function of the plan, what is done and the budget, and the Schedule that
// gives the jobs so chosen to the workers.
//
// Jobs are given in the sequential order, each once the runs it reads are
// complete (a streamed one is read while it is made) and it fits the
// budget. While the input is still read (its runs were counted ahead, so
// the plan is known early), only jobs into run files go, and those whose
// tree holds a run of a last, partial group wait for the end, the jobs
// after them going first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tools/sort/failures.h"
#include "tools/sort/key.h"
#include "tools/sort/plan.h"

namespace sorttool {

class Workers;

// What the schedule has seen of the work of one plan: the groups the run
// phase wrote, the jobs given and done, and whether the input has ended
// (then every run of the run phase is written, and a run it never made is
// taken as an empty one).
class Progress {
 public:
  explicit Progress(const MergePlan& plan);
  void groupdone(std::int64_t g);
  void given(std::int64_t m, Hold hold);
  void done(std::int64_t m);
  // The input has ended; before a plan's streams are laid.
  void end();

  bool ended() const { return ended_; }
  bool isgiven(std::int64_t m) const { return state_[static_cast<std::size_t>(m)] != WAITING; }
  // Whether run is complete: made by the run phase or by a job done.
  bool complete(std::int64_t run) const;
  // What the jobs given and not yet done hold, and how many they are.
  Hold held() const { return held_; }
  std::size_t running() const { return running_; }
  // The newest merge given, 0 when none.
  std::int64_t newestgiven() const { return newest_; }
  // The first job not yet given (ahead of the input's end, passing over
  // those that wait for it); past count() when none.
  std::int64_t firstwaiting() const;

 private:
  enum State : char { WAITING, GIVEN, DONE };
  const MergePlan& plan_;
  std::vector<State> state_;  // by merge, the groups' among them
  std::vector<Hold> hold_;    // what each job given holds
  bool ended_ = false;
  Hold held_;
  std::size_t running_ = 0;
  std::int64_t newest_ = 0;
  mutable std::int64_t from_ = 0;  // no job before it waits, the end aside
};

// What the jobs given may take: the budget of their files and blocks, how
// many may be in progress at once, whether one may go alone past the
// budget, and the newest merge that may go (the newer ones wait).
struct Allowance {
  Hold budget;
  std::size_t most;
  bool alone;
  std::int64_t newest;
};

struct NextJob {
  std::int64_t m;
  Hold hold;  // what its job holds
};

// The job to give next, if one may go now: the first job not given, once
// the runs it reads are complete and it fits the allowance (a streaming
// job goes past the most allowed at once, the last job past the budget).
// Ahead of the input's end only jobs into run files go, those that wait for
// the end passed over.
std::optional<NextJob> nextjob(const MergePlan& plan, const Progress& progress, const Allowance& allowance);

// What the run phase made: the runs of the input, with the longest line.
// An input whose runs were counted ahead and that grew meanwhile is made in
// two parts: the runs up to the count (runs), and those past it (more),
// numbered from the last run of the plan for the first part on.
struct RunPhase {
  std::int64_t runs = 0;
  std::int64_t more = 0;
  std::size_t longest = 0;  // bytes of the longest line, its "\n" included
};

// What the run phase makes of the runs from one on: the merge of the plan
// (0 for none) of the full subtree of height over the next runs runs, or a
// run alone.
struct Unit {
  std::int64_t merge = 0;
  int height = 0;
  std::int64_t runs = 1;
};

// The merge phase over the workers: the jobs of the plan, given as nextjob
// says, the last done by the main thread, straight into standard output.
// The run files read are deleted by a thread of its own.
//
// When the number of runs is counted ahead, the plan is made at once, and
// the jobs that write run files from the groups begin while the run phase
// still reads: the groups' files are then read back and deleted soon after
// they are written, rather than all kept until the input ends. The count
// may only cost speed: a run the input did not make by the count (it was
// cut) is taken as empty, and the runs past the count (it grew) are sorted
// as a plan of their own, merged with the first at the top.
class Schedule {
 public:
  // room: what a thread of its own for deleting run files must leave to be
  // had, as Workers' room.
  Schedule(Key key, Workers& workers, Failures& failures, std::size_t room);
  // Waits for the jobs given.
  ~Schedule();
  Schedule(const Schedule&) = delete;
  Schedule& operator=(const Schedule&) = delete;

  // How many runs the run phase will make, and the bytes of the largest:
  // from any thread, at any time.
  void counted(std::int64_t runs, std::size_t largest);
  // The runs counted, once a plan is made for them (0 before, or when the
  // count came too late): the run phase ends its first part there.
  std::int64_t planned() const;
  // The last run of that plan, from which the runs past the count are numbered.
  std::int64_t plannedlast() const;
  // The run phase can merge from memory the full subtrees up to height of
  // the runs it reads once the plan is made (plan.h), lower where the
  // largest run counted is larger (unitheight); before it is made.
  void units(int height);
  // What the run phase makes from run on, run 1 past the runs read, once
  // there is a plan (planned()).
  Unit unit(std::int64_t run) const;
  // From a worker: the run phase wrote the unit of runs from first on, of
  // merge merge of the plan into its first run's file, or each run into its
  // own file when merge is 0.
  void groupdone(std::int64_t first, std::int64_t merge);
  // Gives, without waiting, the jobs that may go while the run phase reads
  // runs runs with lines up to longest bytes; makes the plan, once the runs
  // are counted.
  void giveready(std::int64_t runs, std::size_t longest);
  // After the run phase: does every merge still to do, the last into
  // standard output (a single run is copied there).
  void mergeall(const RunPhase& made);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sorttool
