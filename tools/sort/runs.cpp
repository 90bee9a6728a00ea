// The run phase: the main thread cuts standard input into runs and hands
// them to the workers a unit at a time. A group of five runs is the first
// merge of the sequential algorithm: its runs are sorted and merged straight
// from memory into that merge's output run, so their own run files, written
// and read back once, are never needed. Once the plan is known, a unit is
// the highest full subtree of the plan's tree that the run phase makes
// (plan.h), up to 125 runs merged in memory, level by level as the plan
// merges them, into one run file. Fewer runs, at the end of the input, are
// sorted and written to their run files.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <vector>

#include "library/streams.h"
#include "library/utils.h"
#include "tools/sort/merge.h"
#include "tools/sort/plan.h"
#include "tools/sort/runfiles.h"
#include "tools/sort/runsort.h"
#include "tools/sort/schedule.h"
#include "tools/sort/sort.h"
#include "tools/sort/workers.h"

namespace sorttool {

namespace {

// A run's text keeps its room for the next run up to this many bytes; room
// grown for a long line is given back.
constexpr std::size_t KEPT_TEXT = 4 * RUN_TEXT_SIZE;

// One run: its lines one after another in text, each with its "\n";
// linestart[1..linecount] designates them, with their keys' prefixes once
// the run is sorted, and is what the sort permutes.
struct Run {
  std::int64_t number = 0;
  std::string text;
  std::array<Keyed, RUN_LINE_LIMIT + 1> linestart;
  int linecount = 0;
};

// The runs of a unit: a group of five, a full subtree of 5^height runs, or
// up to five runs each written to a file of its own.
struct Group {
  // The texts' room is taken at once, so that a unit's memory is had
  // before it is chosen.
  explicit Group(std::size_t room) : run(room) {
    for (Run& each : run) each.text.reserve(RUN_TEXT_SIZE);
  }
  std::vector<Run> run;
  int count = 0;   // the runs read
  int size = 0;    // the runs it takes
  int height = 0;  // of its merge in the tree; 0 when not merged
  // The merge of the plan it is (0 before the plan is known), merged into
  // its first run's file, as a whole group is.
  std::int64_t merge = 0;
};

// A fixed set of groups to collect into, so that memory stays bounded
// however far reading gets ahead of the workers.
class GroupBuffers {
 public:
  GroupBuffers(unsigned count, std::size_t room) {
    for (unsigned k = 0; k < count; ++k) all_.push_back(std::make_unique<Group>(room));
    for (auto& group : all_) free_.push_back(group.get());
  }
  // A free group, once fewer than allowed are out.
  Group& take(std::size_t allowed) {
    std::unique_lock<std::mutex> hold(lock_);
    returned_.wait(hold, [&] { return !free_.empty() && all_.size() - free_.size() < allowed; });
    Group* group = free_.back();
    free_.pop_back();
    return *group;
  }
  // Notifies under the lock: once the last group is back, settle() may
  // return and the buffers, this condition variable with them, go.
  void give(Group& group) {
    std::lock_guard<std::mutex> hold(lock_);
    free_.push_back(&group);
    returned_.notify_one();
  }
  // Waits until every group is back.
  void settle() {
    std::unique_lock<std::mutex> hold(lock_);
    returned_.wait(hold, [&] { return free_.size() == all_.size(); });
  }

 private:
  std::vector<std::unique_ptr<Group>> all_;
  std::vector<Group*> free_;
  std::mutex lock_;
  std::condition_variable returned_;
};

// Where a run ends: the one rule of readrun and countruns. The run in hand
// holds bytes of text, a line begun included, and whole lines; when a line
// ends, the limits are tested as if each line took its length and a
// STRING_END in a buffer of RUN_TEXT_SIZE cells from cell 1: the next free
// cell is then 1 past the text and a STRING_END for each line.
class RunCut {
 public:
  // Bytes of the run in hand below which a line that ends leaves room for
  // another whatever the number of lines: up to there only the line limit
  // can end the run.
  static constexpr std::size_t SURE = RUN_TEXT_LIMIT - RUN_LINE_LIMIT - 2;

  std::size_t bytes() const { return bytes_; }
  int lines() const { return lines_; }
  void add(std::size_t n) { bytes_ += n; }
  // A line ends: whether the run takes a further one; if not, the next run
  // begins.
  bool endline() {
    if (static_cast<long>(bytes_) + ++lines_ + 1 < RUN_TEXT_LIMIT && lines_ < RUN_LINE_LIMIT) return true;
    bytes_ = 0;
    lines_ = 0;
    return false;
  }
  // k lines end within the SURE bytes, fewer than the line limit allows.
  void endlines(int k) { lines_ += k; }

 private:
  std::size_t bytes_ = 0;
  int lines_ = 0;
};

// Waits for the groups when it goes, before the buffers go too.
struct Settle {
  GroupBuffers& buffers;
  ~Settle() { buffers.settle(); }
};

// The next run of fd; true when the input ended. longest grows to the
// length of the longest line read.
bool readrun(Run& run, int fd, std::size_t& longest) {
  std::array<std::size_t, RUN_LINE_LIMIT + 2> offset;
  run.text.clear();
  run.linecount = 0;
  RunCut cut;
  std::size_t at = 0;
  bool ended = !toollib::getlinesbytes(run.text, fd, [&](std::size_t length) {
    offset[static_cast<std::size_t>(++run.linecount)] = at;
    at += length;
    cut.add(length);
    longest = std::max(longest, length);
    return cut.endline();
  });
  offset[static_cast<std::size_t>(run.linecount) + 1] = at;
  std::string_view text(run.text);
  for (std::size_t k = 1; k <= static_cast<std::size_t>(run.linecount); ++k)
    run.linestart[k].line = text.substr(offset[k], offset[k + 1] - offset[k]);
  return ended;
}

// The prefixes are worked out here, on the worker, not while reading.
void sortrun(Key key, Run& run) {
  for (int k = 1; k <= run.linecount; ++k) {
    Keyed& entry = run.linestart[static_cast<std::size_t>(k)];
    entry.prefix = keyprefix(key, entry.line);
  }
  linesort(key, std::span<Keyed>(run.linestart), run.linecount, [](const Keyed& line) { return line; });
}

std::span<const Keyed> sorted(const Run& run) {
  return std::span<const Keyed>(run.linestart).subspan(1, static_cast<std::size_t>(run.linecount));
}

// Writes a run, sorted, to its run file.
void writerun(const Run& run, Failures& failures) {
  std::optional<toollib::BlockWriter> output = newrun(run.number, failures);
  if (!output) return;
  for (const Keyed& entry : sorted(run)) output->put(entry.line);
  output->close();
}

// One input of a merge within a unit: a sorted run in memory (none, past
// a cut input's end, is an empty one), or the merge of five such inputs.
using UnitNode = MergeNode<MemorySource>;

// The full subtree of height over the group's runs from the first'th on:
// each merge takes the next five subtrees a level lower, oldest first, as
// the plan's merges of a full subtree do.
UnitNode unittree(Key key, const Group& group, int height, std::size_t first) {
  UnitNode node;
  if (height == 0) {
    if (first < static_cast<std::size_t>(group.count)) node.leaf = MemorySource(sorted(group.run[first]));
    return node;
  }
  std::size_t span = 1;
  for (int h = 1; h < height; ++h) span *= MERGE_WIDTH;
  std::vector<UnitNode> inputs;
  inputs.reserve(MERGE_WIDTH);
  for (std::size_t k = 0; k < MERGE_WIDTH; ++k) inputs.push_back(unittree(key, group, height - 1, first + k * span));
  node.merge = std::make_unique<UnitNode::Merged>(key, std::move(inputs));
  return node;
}

// The group's merged output goes to the run file of its first run, a name
// the sequential algorithm gives a file at that point too, and stays there
// (the number of its output run is known only once the input ends). Where
// it cannot be created or written, the sequential algorithm could not have
// created or written the first run's file either (or met the same limit a
// little later).
void mergegroup(Key key, Group& group, Failures& failures) {
  for (int k = 0; k < group.count; ++k) sortrun(key, group.run[static_cast<std::size_t>(k)]);
  UnitNode root = unittree(key, group, group.height, 0);
  std::optional<toollib::BlockWriter> output = newrun(group.run[0].number, failures);
  if (!output) return;
  root.merge->merger.pour(*output);
  output->close();
}

// Sorts and writes the group's runs, then gives back the room its texts
// grew to for long lines.
void finishgroup(Key key, Group& group, Failures& failures) {
  if (group.height > 0) {
    attempt(group.run[0].number, failures, [&] { mergegroup(key, group, failures); });
  } else {
    for (int k = 0; k < group.count; ++k) {
      Run& run = group.run[static_cast<std::size_t>(k)];
      attempt(run.number, failures, [&] {
        sortrun(key, run);
        writerun(run, failures);
      });
    }
  }
  for (Run& run : group.run)
    if (run.text.capacity() > KEPT_TEXT) std::string().swap(run.text);
}

}  // namespace

RunCount countruns(const toollib::RegularFile& file, std::uint64_t from) {
  constexpr std::size_t COUNT_BLOCK = std::size_t{1} << 18;
  toollib::FileBlock block = toollib::newfileblock(COUNT_BLOCK);
  std::int64_t cuts = 0;  // runs that ended full
  RunCut cut;             // the run in hand
  std::size_t largest = 0;
  bool bulk = true;       // the run in hand may still be counted in bulk
  bool open = false;      // a line is begun
  for (std::size_t n; (n = file.readat(from, block.get(), COUNT_BLOCK)) > 0; from += n) {
    const unsigned char* at = block.get();
    const unsigned char* end = at + n;
    while (at < end) {
      // Up to RunCut::SURE bytes the line ends are counted in bulk.
      if (bulk && cut.bytes() < RunCut::SURE) {
        std::span<const unsigned char> sure(at, std::min(static_cast<std::size_t>(end - at), RunCut::SURE - cut.bytes()));
        std::int64_t k = toollib::lineends(sure);
        if (cut.lines() + k < RUN_LINE_LIMIT) {
          cut.endlines(static_cast<int>(k));
          cut.add(sure.size());
          at += sure.size();
          open = at[-1] != '\n';
          continue;
        }
        bulk = false;
      }
      const auto* nl = static_cast<const unsigned char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      open = nl == nullptr;
      const unsigned char* stop = open ? end : nl + 1;
      cut.add(static_cast<std::size_t>(stop - at));
      at = stop;
      std::size_t bytes = cut.bytes();
      if (!open && !cut.endline()) {
        ++cuts;
        largest = std::max(largest, bytes);
        bulk = true;
      }
    }
  }
  // A last line without its "\n" is read with one.
  if (open) cut.add(1);
  largest = std::max(largest, cut.bytes());
  if (open && !cut.endline()) ++cuts;
  // After a full run the run phase reads one more, empty when the input ended.
  return {cuts + 1, largest};
}

// Throws std::bad_alloc unless bytes more can be had now. A new-expression
// whose memory is never used may be left out by the compiler; a call of
// operator new may not.
void haveroom(std::size_t bytes) { ::operator delete(::operator new(bytes)); }

// The buffers for the run phase's units, as large as unitheight allows and
// the memory to be had with room to spare: larger units only save files, so
// smaller ones are taken rather than fail, down to groups of five, which
// need only their buffers.
std::unique_ptr<GroupBuffers> unitbuffers(unsigned count, unsigned workers, std::size_t room, int& height) {
  for (height = unitheight(workers);; --height) {
    std::size_t runs = 1;
    for (int h = 0; h < height; ++h) runs *= MERGE_WIDTH;
    try {
      auto buffers = std::make_unique<GroupBuffers>(count, runs);
      if (height > 1) haveroom(room);
      return buffers;
    } catch (const std::bad_alloc&) {
      if (height == 1) throw;
    }
  }
}

RunPhase runphase(Key key, Workers& workers, Failures& failures, Schedule& schedule, std::size_t room) {
  std::size_t normal = workers.size() + 2;
  int height = 1;
  std::unique_ptr<GroupBuffers> held = unitbuffers(static_cast<unsigned>(normal), workers.size(), room, height);
  GroupBuffers& buffers = *held;
  schedule.units(height);
  RunPhase made;
  std::int64_t base = 0;  // run numbers of this part start past it
  std::int64_t runs = 0;  // of this part
  bool past = false;      // past the count, in the second part
  {
    // The run phase's own jobs are done when it ends; the merges given
    // meanwhile go on.
    Settle settle{buffers};
    bool ended = false;
    while (!ended && !failures.any()) {
      Group& group = buffers.take(jobsallowed(normal, made.longest));
      group.count = 0;
      // The count planned for, where the first part ends; 0 for none.
      std::int64_t limit = past ? 0 : schedule.planned();
      // What the plan makes of the runs from here on, or, with no plan, a
      // group of five, merged when it is whole.
      Unit unit = limit != 0 ? schedule.unit(runs + 1) : Unit{0, 1, MERGE_WIDTH};
      group.size = static_cast<int>(unit.runs);
      group.height = unit.height;
      group.merge = unit.merge;
      try {
        while (group.count < group.size && !ended && (limit == 0 || runs < limit)) {
          Run& run = group.run[static_cast<std::size_t>(group.count++)];
          ended = readrun(run, toollib::FD_STDIN, made.longest);
          run.number = base + ++runs;
        }
      } catch (...) {
        // Back with the others, or the wait for them would never end.
        buffers.give(group);
        throw;
      }
      std::int64_t first = group.run[0].number;
      if (limit == 0) {
        group.height = group.count == MERGE_WIDTH ? 1 : 0;
        group.merge = group.height == 0 ? 0 : (first - base - 1) / MERGE_WIDTH + 1;
      }
      workers.submit([key, first, &group, &buffers, &failures, &schedule] {
        finishgroup(key, group, failures);
        schedule.groupdone(first, group.merge);
        buffers.give(group);
      });
      if (!ended && limit != 0 && runs == limit) {
        made.runs = runs;
        base = schedule.plannedlast();
        runs = 0;
        past = true;
      }
      // A plan is made for the count only while this part goes on.
      if (!past && !ended) schedule.giveready(runs, made.longest);
    }
    (past ? made.more : made.runs) = runs;
  }
  failures.raise();
  return made;
}

}  // namespace sorttool
