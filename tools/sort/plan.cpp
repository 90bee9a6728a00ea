#include "tools/sort/plan.h"

#include <algorithm>

#include "tools/sort/sort.h"

namespace sorttool {

MergePlan::MergePlan(std::int64_t runs, bool streaming)
    : runs_(runs),
      count_((runs - 1 + MERGE_WIDTH - 2) / (MERGE_WIDTH - 1)),
      groups_(runs / MERGE_WIDTH),
      // A stream needs a merge before the last that is not a group.
      streaming_(streaming && count_ - 1 > groups_) {}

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
  else if (streaming_ && m == count_ - 1)
    merge.kind = Merge::STREAMED;
  else
    merge.kind = Merge::FILES;
  return merge;
}

}  // namespace sorttool
