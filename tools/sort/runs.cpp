// The run phase: the main thread cuts standard input into runs and hands
// them to the workers five at a time. A group of five runs is the first
// merge of the sequential algorithm: its runs are sorted and merged straight
// from memory into that merge's output run, so their own run files, written
// and read back once, are never needed. Fewer runs, at the end of the input,
// are sorted and written to their run files.
#include <array>
#include <condition_variable>
#include <memory>
#include <vector>

#include "library/files.h"
#include "library/host.h"
#include "library/streams.h"
#include "tools/sort/merge.h"
#include "tools/sort/sort.h"
#include "tools/sort/workers.h"

namespace sorttool {

namespace {

// One run: its lines one after another in text, each with its "\n";
// linestart[1..linecount] designates them and is what the sort permutes.
struct Run {
  std::int64_t number = 0;
  std::string text;
  std::array<std::string_view, RUN_LINE_LIMIT + 1> linestart;
  int linecount = 0;
};

struct Group {
  std::array<Run, MERGE_WIDTH> run;
  int count = 0;
};

// A fixed set of groups to collect into, so that memory stays bounded
// however far reading gets ahead of the workers.
class GroupBuffers {
 public:
  explicit GroupBuffers(unsigned count) {
    for (unsigned k = 0; k < count; ++k) all_.push_back(std::make_unique<Group>());
    for (auto& group : all_) free_.push_back(group.get());
  }
  Group& take() {
    std::unique_lock<std::mutex> hold(lock_);
    returned_.wait(hold, [this] { return !free_.empty(); });
    Group* group = free_.back();
    free_.pop_back();
    return *group;
  }
  void give(Group& group) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      free_.push_back(&group);
    }
    returned_.notify_one();
  }

 private:
  std::vector<std::unique_ptr<Group>> all_;
  std::vector<Group*> free_;
  std::mutex lock_;
  std::condition_variable returned_;
};

// The next run of fd; true when the input ended. The limits are tested after
// each line, as if each line took its length and a STRING_END in a buffer of
// RUN_TEXT_SIZE cells from cell 1: the next free cell is then 1 past the
// text and a STRING_END for each line.
bool readrun(Run& run, int fd) {
  std::array<std::size_t, RUN_LINE_LIMIT + 2> offset;
  run.text.clear();
  run.linecount = 0;
  bool ended = false;
  do {
    std::size_t at = run.text.size();
    ended = !toollib::getlinebytes(run.text, fd);
    if (!ended) offset[static_cast<std::size_t>(++run.linecount)] = at;
  } while (static_cast<long>(run.text.size()) + run.linecount + 1 < RUN_TEXT_LIMIT &&
           run.linecount < RUN_LINE_LIMIT && !ended);
  offset[static_cast<std::size_t>(run.linecount) + 1] = run.text.size();
  std::string_view text(run.text);
  for (std::size_t k = 1; k <= static_cast<std::size_t>(run.linecount); ++k)
    run.linestart[k] = text.substr(offset[k], offset[k + 1] - offset[k]);
  return ended;
}

void sortrun(Run& run) {
  linesort(std::span<std::string_view>(run.linestart), run.linecount,
           [](std::string_view line) { return line; });
}

std::span<const std::string_view> sorted(const Run& run) {
  return std::span<const std::string_view>(run.linestart)
      .subspan(1, static_cast<std::size_t>(run.linecount));
}

// Writes a run, sorted, to its run file.
void writerun(const Run& run, Failures& failures) {
  Output output;
  if (!newrun(run.number, output, failures)) return;
  try {
    for (std::string_view line : sorted(run)) output.put(line);
    output.close();
  } catch (const toollib::HostError& e) {
    failures.note(run.number, e.what(), true);
  }
}

// The output of the group's merge, under a name of its own until the number
// of runs, and so the number of that output run, is known.
std::string groupname(std::int64_t group) { return "merge" + std::to_string(group); }

void mergegroup(Group& group, std::int64_t index, Failures& failures) {
  std::array<MemorySource, MERGE_WIDTH + 1> input;
  for (int k = 1; k <= MERGE_WIDTH; ++k) {
    Run& run = group.run[static_cast<std::size_t>(k - 1)];
    sortrun(run);
    input[static_cast<std::size_t>(k)] = MemorySource(sorted(run));
  }
  // Where the group's output cannot be created, the sequential algorithm
  // could not have created the file of the group's first run either.
  std::int64_t first = group.run[0].number;
  Output output;
  if (!newrun(first, output, failures, groupname(index))) return;
  try {
    mergeruns(input, MERGE_WIDTH, output);
    output.close();
  } catch (const toollib::HostError& e) {
    failures.note(first, e.what(), true);
  }
}

void finishgroup(Group& group, Failures& failures) {
  if (group.count == MERGE_WIDTH) {
    mergegroup(group, group.run[0].number / MERGE_WIDTH + 1, failures);
    return;
  }
  for (int k = 0; k < group.count; ++k) {
    Run& run = group.run[static_cast<std::size_t>(k)];
    sortrun(run);
    writerun(run, failures);
  }
}

}  // namespace

std::int64_t runphase(Workers& workers, Failures& failures) {
  GroupBuffers buffers(workers.size() + 2);
  Drain<Workers> drain{workers};
  std::int64_t runs = 0;
  bool ended = false;
  while (!ended && !failures.any()) {
    Group& group = buffers.take();
    group.count = 0;
    while (group.count < MERGE_WIDTH && !ended) {
      Run& run = group.run[static_cast<std::size_t>(group.count++)];
      ended = readrun(run, toollib::FD_STDIN);
      run.number = ++runs;
    }
    workers.submit([&group, &buffers, &failures] {
      finishgroup(group, failures);
      buffers.give(group);
    });
  }
  workers.wait();
  failures.raise();
  for (std::int64_t g = 1; g <= runs / MERGE_WIDTH; ++g)
    toollib::host().renamefile(groupname(g), runname(runs + g));
  return runs;
}

std::string runname(std::int64_t n) { return "stemp" + std::to_string(n); }

}  // namespace sorttool
