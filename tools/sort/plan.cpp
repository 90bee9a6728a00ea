#include "tools/sort/plan.h"

#include <algorithm>

#include "tools/sort/sort.h"

namespace sorttool {

MergePlan::MergePlan(std::int64_t runs, std::int64_t streams)
    : runs_(runs),
      count_((runs - 1 + MERGE_WIDTH - 2) / (MERGE_WIDTH - 1)),
      groups_(runs / MERGE_WIDTH),
      firststreamed_(lastrun() + 1) {
  if (count_ <= groups_) return;  // no last merge beyond the groups
  // The last merge's inputs are runs 5(count - 1) + 1 .. lastrun() - 1; of
  // these, the newest `streams` that are neither original runs nor groups'
  // outputs come through streams.
  std::int64_t first = MERGE_WIDTH * (count_ - 1) + 1;
  firststreamed_ = std::max({first, lastrun() - streams, runs_ + groups_ + 1});
}

Merge MergePlan::at(std::int64_t m) const {
  Merge merge;
  merge.number = m;
  merge.first = MERGE_WIDTH * (m - 1) + 1;
  merge.out = runs_ + m;
  merge.last = std::min<std::int64_t>(merge.first + MERGE_WIDTH - 1, merge.out - 1);
  if (m <= groups_)
    merge.kind = Merge::GROUP;
  else if (m == count_)
    merge.kind = Merge::LAST;
  else if (streamed(merge.out))
    merge.kind = Merge::STREAMED;
  else
    merge.kind = Merge::FILES;
  return merge;
}

std::string MergePlan::file(std::int64_t run) const {
  bool group = run > runs_ && run <= runs_ + groups_;
  return runname(group ? MERGE_WIDTH * (run - runs_ - 1) + 1 : run);
}

bool MergePlan::streamed(std::int64_t run) const { return run >= firststreamed_ && run < lastrun(); }

}  // namespace sorttool
