#include "tools/sort/plan.h"

#include <algorithm>

#include "tools/sort/runfiles.h"
#include "tools/sort/sort.h"

namespace sorttool {

std::size_t jobsallowed(std::size_t normal, std::size_t longest) {
  constexpr std::size_t LONG_LINE_BUDGET = std::size_t{16} << 20;
  constexpr std::size_t HELD_PER_LINE = 2 * MERGE_WIDTH;  // five lines, twice their size
  std::size_t n = LONG_LINE_BUDGET / (HELD_PER_LINE * std::max<std::size_t>(longest, 1));
  return std::clamp<std::size_t>(n, 1, std::max<std::size_t>(normal, 1));
}

MergePlan::MergePlan(std::int64_t runs, std::int64_t streams, int levels)
    : runs_(runs),
      count_((runs - 1 + MERGE_WIDTH - 2) / (MERGE_WIDTH - 1)),
      groups_(runs / MERGE_WIDTH),
      firststreamed_(lastrun() + 1),
      levels_(levels) {
  // The outputs of the newest `streams` merges before the last that are not
  // groups come through streams. Each merge takes runs older than the one
  // it makes, so the merge that takes a streamed run is streamed too, or
  // the last.
  if (count_ > groups_) firststreamed_ = std::max(lastrun() - streams, runs_ + groups_ + 1);
}

int MergePlan::height(std::int64_t run) const {
  int h = 0;
  for (; run > runs_; ++h) run = std::min<std::int64_t>(MERGE_WIDTH * (run - runs_), run - 1);
  return h;
}

Merge MergePlan::at(std::int64_t m) const {
  Merge merge;
  merge.number = m;
  merge.first = MERGE_WIDTH * (m - 1) + 1;
  merge.out = runs_ + m;
  merge.last = std::min<std::int64_t>(merge.first + MERGE_WIDTH - 1, merge.out - 1);
  merge.height = height(merge.out);
  if (m <= groups_) {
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

bool MergePlan::carried(std::int64_t run) const {
  return run > runs_ + groups_ && run < lastrun() && !streamed(run) &&
         height(run) % levels_ != 1 % levels_;
}

std::int64_t MergePlan::leaves(std::int64_t m) const {
  Merge merge = at(m);
  std::int64_t n = 0;
  for (std::int64_t run = merge.first; run <= merge.last; ++run) n += carried(run) ? leaves(run - runs_) : 1;
  return n;
}

std::string MergePlan::file(std::int64_t run) const {
  bool group = run > runs_ && run <= runs_ + groups_;
  return runname(group ? MERGE_WIDTH * (run - runs_ - 1) + 1 : run);
}

bool MergePlan::streamed(std::int64_t run) const { return run >= firststreamed_ && run < lastrun(); }

}  // namespace sorttool
