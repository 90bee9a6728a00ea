#include "tools/sort/plan.h"

#include <algorithm>

#include "library/streams.h"
#include "tools/sort/runfiles.h"
#include "tools/sort/sort.h"

namespace sorttool {

namespace {

// At most this many threads: more gain nothing on the merges, whose jobs
// read up to 125 files each.
constexpr unsigned MAX_WORKERS = 8;
// Each thread's share of MERGE_BUDGET.
constexpr std::size_t BUDGET_PER_THREAD = std::size_t{2} << 20;

// The files the open-file limit leaves the merges, SPARE_FILES kept apart.
std::size_t filesleft(std::size_t openlimit) { return openlimit > SPARE_FILES ? openlimit - SPARE_FILES : 0; }

// The runs a walk reads, in order.
struct Reads {
  std::vector<std::int64_t> runs;
  void enter(std::int64_t) {}
  void read(std::int64_t run) { runs.push_back(run); }
  void leave() {}
};

}  // namespace

MergePlan::MergePlan(std::int64_t runs, int levels, std::int64_t base)
    : base_(base),
      runs_(runs),
      count_((runs - 1 + MERGE_WIDTH - 2) / (MERGE_WIDTH - 1)),
      groups_(runs / MERGE_WIDTH),
      firststreamed_(lastrun() + 1),
      levels_(levels),
      top_(0),
      newestgroup_(groups_) {
  top_ = height(lastrun());
}

int MergePlan::height(std::int64_t run) const {
  int h = 0;
  for (run -= base_; run > runs_; ++h) run = std::min<std::int64_t>(MERGE_WIDTH * (run - runs_), run - 1);
  return h;
}

std::int64_t MergePlan::firstrun(std::int64_t run) const {
  for (run -= base_; run > runs_;) run = MERGE_WIDTH * (run - runs_ - 1) + 1;
  return run + base_;
}

void MergePlan::units(int height, std::int64_t from) {
  // A merge is full when it takes five full inputs of one height; an
  // original run is full, of height 0. A full merge's runs are consecutive.
  std::vector<int> heights(static_cast<std::size_t>(count_) + 1, 0);
  std::vector<bool> full(static_cast<std::size_t>(count_) + 1, false);
  unit_.assign(static_cast<std::size_t>(count_) + 1, false);
  for (std::int64_t m = 1; m <= count_; ++m) {
    Merge merge = at(m);
    auto slot = static_cast<std::size_t>(m);
    bool whole = merge.last - merge.first + 1 == MERGE_WIDTH;
    int below = -1;
    for (std::int64_t run = merge.first; run <= merge.last; ++run) {
      int h = 0;
      if (!original(run)) {
        auto input = static_cast<std::size_t>(run - base_ - runs_);
        h = heights[input];
        whole = whole && full[input];
      }
      whole = whole && (below < 0 || h == below);
      below = std::max(below, h);
    }
    heights[slot] = below + 1;
    full[slot] = whole;
    unit_[slot] = m <= groups_ || (whole && m < count_ && heights[slot] <= height && firstrun(merge.out) >= base_ + from);
    if (unit_[slot]) newestgroup_ = m;
  }
}

std::int64_t MergePlan::unit(std::int64_t run) const {
  std::int64_t made = run;
  for (std::int64_t m = taker(made); m <= count_; m = taker(made)) {
    std::int64_t out = base_ + runs_ + m;
    if (!group(out) || firstrun(out) != run) break;
    made = out;
  }
  return made;
}

bool MergePlan::group(std::int64_t run) const {
  if (original(run)) return false;
  std::int64_t m = run - base_ - runs_;
  return m <= groups_ || (static_cast<std::size_t>(m) < unit_.size() && unit_[static_cast<std::size_t>(m)]);
}

Merge MergePlan::at(std::int64_t m) const {
  Merge merge;
  merge.number = m;
  merge.first = base_ + MERGE_WIDTH * (m - 1) + 1;
  merge.out = base_ + runs_ + m;
  merge.last = std::min<std::int64_t>(merge.first + MERGE_WIDTH - 1, merge.out - 1);
  merge.height = height(merge.out);
  if (group(merge.out)) {
    merge.kind = Merge::GROUP;
  } else if (m == count_) {
    merge.kind = Merge::LAST;
  } else if (streamed(merge.out)) {
    merge.kind = Merge::STREAMED;
  } else {
    merge.kind = carried(merge.out) ? Merge::CARRIED : Merge::FILES;
  }
  return merge;
}

std::int64_t MergePlan::taker(std::int64_t run) const { return (run - base_ - 1) / MERGE_WIDTH + 1; }

bool MergePlan::carried(std::int64_t run) const {
  return !original(run) && !group(run) && run < lastrun() && !streamed(run) && (top_ - height(run)) % levels_ != 0;
}

std::vector<std::int64_t> MergePlan::reads(std::int64_t m) const {
  Reads visitor;
  walk(m, visitor);
  return std::move(visitor.runs);
}

bool MergePlan::waitsforend(std::int64_t m) const {
  // Only the newest original runs are left out of the groups, and the merges
  // over them are those that take the newest original run, the one that
  // takes that merge's output, and so on up to the last.
  if (runs_ == MERGE_WIDTH * groups_) return false;
  for (std::int64_t k = taker(base_ + runs_); k <= count_; k = taker(base_ + runs_ + k))
    if (k >= m) return k == m;
  return false;
}

std::string MergePlan::file(std::int64_t run) const {
  return runname(group(run) ? firstrun(run) : run);
}

void MergePlan::stream(std::int64_t streams) {
  firststreamed_ = lastrun() + 1;
  if (count_ > newestgroup_ && streams > 0)
    firststreamed_ = std::max(lastrun() - streams, base_ + runs_ + newestgroup_ + 1);
}

std::int64_t MergePlan::streamable(std::int64_t given) const {
  return std::max<std::int64_t>(0, count_ - 1 - std::max(given, newestgroup_));
}

int unitheight(unsigned workers, std::size_t runbytes) {
  // A run's table of lines takes about as much as a full run's text.
  constexpr auto TABLE = static_cast<std::size_t>(RUN_TEXT_SIZE);
  constexpr std::size_t UNIT_BUDGET = std::size_t{10} << 20;
  std::size_t room = TABLE + std::max(runbytes, TABLE);
  int height = 1;
  for (std::size_t runs = MERGE_WIDTH * MERGE_WIDTH; height < LEVELS_IN_MEMORY &&
                                                      room <= UNIT_BUDGET / runs / (workers + std::size_t{2});
       runs *= MERGE_WIDTH)
    ++height;
  return height;
}

unsigned workercount(unsigned processors, std::size_t openlimit) {
  std::size_t byfiles = std::max<std::size_t>(filesleft(openlimit) / (MERGE_WIDTH + 1), 1);
  return static_cast<unsigned>(std::min<std::size_t>({processors, MAX_WORKERS, byfiles}));
}

std::size_t jobsallowed(std::size_t normal, std::size_t longest) {
  constexpr std::size_t LONG_LINE_BUDGET = std::size_t{16} << 20;
  constexpr std::size_t HELD_PER_LINE = 2 * MERGE_WIDTH;  // five lines, twice their size
  std::size_t n = LONG_LINE_BUDGET / (HELD_PER_LINE * std::max<std::size_t>(longest, 1));
  return std::clamp<std::size_t>(n, 1, std::max<std::size_t>(normal, 1));
}

Hold jobhold(std::int64_t reads, std::int64_t streams) {
  // A stream is read through a write block's size.
  return {reads + 1, static_cast<std::size_t>(reads) * READ_BLOCK +
                         static_cast<std::size_t>(streams) * (toollib::FILE_BLOCK - READ_BLOCK) + toollib::FILE_BLOCK};
}

Hold mergebudget(unsigned workers, std::size_t openlimit) {
  std::size_t bytes = std::min(MERGE_BUDGET, (workers + std::size_t{1}) * BUDGET_PER_THREAD);
  // Each file holds a read block at least.
  auto files = static_cast<std::int64_t>(std::min(bytes / READ_BLOCK, filesleft(openlimit)));
  Hold least = jobhold(MERGE_WIDTH);
  return {std::max(files, least.files), std::max(bytes, least.bytes)};
}

Hold earlybudget(unsigned workers, std::size_t openlimit) {
  Hold budget = mergebudget(workers, openlimit);
  std::size_t files = filesleft(openlimit);
  files = files > workers ? files - workers : 0;
  budget.files = std::min(budget.files, static_cast<std::int64_t>(std::min<std::uint64_t>(files, INT64_MAX)));
  return budget;
}

int levelsfor(Hold budget) {
  int levels = 1;
  for (std::int64_t reads = MERGE_WIDTH * MERGE_WIDTH; levels < LEVELS_IN_MEMORY && jobhold(reads).within(budget);
       reads *= MERGE_WIDTH)
    ++levels;
  return levels;
}

std::int64_t streamsfor(const MergePlan& plan, unsigned workers, std::size_t most, Hold budget) {
  MergePlan streamed = plan;
  auto streams = static_cast<std::int64_t>(workers >= 2 ? std::min<std::size_t>(workers, most) : 0);
  for (; streams > 0; --streams) {
    streamed.stream(streams);
    // The last job and the streamed ones all run at once.
    Hold held;
    for (std::int64_t m = plan.count(); m > plan.groups() && (m == plan.count() || streamed.streamed(streamed.at(m).out));
         --m) {
      std::vector<std::int64_t> reads = streamed.reads(m);
      auto fed = std::count_if(reads.begin(), reads.end(), [&](std::int64_t run) { return streamed.streamed(run); });
      held = held + jobhold(static_cast<std::int64_t>(reads.size()), fed);
    }
    if (held.within(budget)) return streams;
  }
  return 0;
}

}  // namespace sorttool
