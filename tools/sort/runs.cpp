// The run phase: the main thread cuts standard input into runs; workers sort
// each run and write it to its run file.
#include <array>
#include <condition_variable>
#include <memory>
#include <vector>

#include "library/files.h"
#include "library/host.h"
#include "library/streams.h"
#include "tools/sort/sort.h"
#include "tools/sort/workers.h"

namespace sorttool {

namespace {

// One run on its way: its lines one after another in text, each with its
// "\n"; linestart[1..linecount] designates them and is what the sort permutes.
struct Run {
  std::int64_t number = 0;
  std::string text;
  std::array<std::string_view, RUN_LINE_LIMIT + 1> linestart;
  int linecount = 0;
  std::string sorted;  // the run file's contents
};

// A fixed set of runs to collect into, so that memory stays bounded however
// far reading gets ahead of the workers.
class RunBuffers {
 public:
  explicit RunBuffers(unsigned count) {
    for (unsigned k = 0; k < count; ++k) all_.push_back(std::make_unique<Run>());
    for (auto& run : all_) free_.push_back(run.get());
  }
  Run& take() {
    std::unique_lock<std::mutex> hold(lock_);
    returned_.wait(hold, [this] { return !free_.empty(); });
    Run* run = free_.back();
    free_.pop_back();
    return *run;
  }
  void give(Run& run) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      free_.push_back(&run);
    }
    returned_.notify_one();
  }

 private:
  std::vector<std::unique_ptr<Run>> all_;
  std::vector<Run*> free_;
  std::mutex lock_;
  std::condition_variable returned_;
};

// Waits for the workers when it goes, before what they use goes too.
struct Drain {
  Workers& workers;
  ~Drain() { workers.wait(); }
};

// The next run of fd; true when the input ended. The limits are tested after
// each line, as if each line took its length and a STRING_END in a buffer of
// RUN_TEXT_SIZE cells.
bool readrun(Run& run, int fd) {
  std::array<std::size_t, RUN_LINE_LIMIT + 2> offset;
  run.text.clear();
  run.linecount = 0;
  long next = 1;
  bool ended = false;
  do {
    std::size_t at = run.text.size();
    ended = !toollib::getlinebytes(run.text, fd);
    if (!ended) {
      offset[static_cast<std::size_t>(++run.linecount)] = at;
      next += static_cast<long>(run.text.size() - at) + 1;
    }
  } while (next < RUN_TEXT_LIMIT && run.linecount < RUN_LINE_LIMIT && !ended);
  offset[static_cast<std::size_t>(run.linecount) + 1] = run.text.size();
  std::string_view text(run.text);
  for (std::size_t k = 1; k <= static_cast<std::size_t>(run.linecount); ++k)
    run.linestart[k] = text.substr(offset[k], offset[k + 1] - offset[k]);
  return ended;
}

// Creates (or empties) the run's file and writes its lines in table order.
// A file that cannot be created gives the library's message for it.
void writerun(Run& run, Failures& failures) {
  std::string name = runname(run.number);
  std::unique_ptr<toollib::HostFile> file;
  try {
    file = toollib::host().openwrite(name);
    file->truncate();
  } catch (const toollib::HostError&) {
    failures.note(run.number, name + std::string(toollib::MSG_CANNOT_CREATE), false);
    return;
  }
  run.sorted.clear();
  for (std::size_t k = 1; k <= static_cast<std::size_t>(run.linecount); ++k)
    run.sorted += run.linestart[k];
  try {
    file->write(reinterpret_cast<const unsigned char*>(run.sorted.data()), run.sorted.size());
  } catch (const toollib::HostError& e) {
    failures.note(run.number, e.what(), true);
  }
}

}  // namespace

std::int64_t runphase(Workers& workers, Failures& failures) {
  RunBuffers buffers(2 * workers.size());
  Drain drain{workers};
  std::int64_t lastrun = 0;
  bool ended = false;
  while (!ended && !failures.any()) {
    Run& run = buffers.take();
    ended = readrun(run, toollib::FD_STDIN);
    run.number = ++lastrun;
    workers.submit([&run, &buffers, &failures] {
      linesort(std::span<std::string_view>(run.linestart), run.linecount, [](std::string_view line) { return line; });
      writerun(run, failures);
      buffers.give(run);
    });
  }
  workers.wait();
  failures.raise();
  return lastrun;
}

std::string runname(std::int64_t n) { return "stemp" + std::to_string(n); }

}  // namespace sorttool
