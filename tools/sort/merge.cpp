// The merge phase: the oldest five unmerged runs are merged into a new run
// until one is left. Each merge is one job; a merge is given to the workers
// as soon as its inputs are complete, in the sequential order.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "library/files.h"
#include "library/host.h"
#include "tools/sort/sort.h"
#include "tools/sort/workers.h"

namespace sorttool {

namespace {

// A run file read in blocks, a line at a time.
class Input {
 public:
  void open(const std::string& name) {
    file_ = toollib::host().openread(name);
    block_ = std::make_unique_for_overwrite<char[]>(FILE_BLOCK);
  }
  void close() { file_.reset(); }

  // The next line, with its "\n" (one is supplied after a last line without
  // it), into line; false at the end of the file.
  bool getline(std::string& line) {
    line.clear();
    for (;;) {
      if (pos_ == end_) {
        pos_ = 0;
        end_ = file_->read(reinterpret_cast<unsigned char*>(block_.get()), FILE_BLOCK);
        if (end_ == 0) {
          if (line.empty()) return false;
          line += '\n';
          return true;
        }
      }
      const char* start = block_.get() + pos_;
      auto nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
      std::size_t n = nl != nullptr ? static_cast<std::size_t>(nl - start) + 1 : end_ - pos_;
      line.append(start, n);
      pos_ += n;
      if (nl != nullptr) return true;
    }
  }

 private:
  std::unique_ptr<toollib::HostFile> file_;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// A run file written in blocks.
class Output {
 public:
  void create(const std::string& name) {
    file_ = toollib::host().openwrite(name);
    file_->truncate();
    buffer_.reserve(2 * FILE_BLOCK);
  }
  void put(std::string_view line) {
    buffer_ += line;
    if (buffer_.size() >= FILE_BLOCK) drain();
  }
  void close() {
    drain();
    file_.reset();
  }

 private:
  void drain() {
    file_->write(reinterpret_cast<const unsigned char*>(buffer_.data()), buffer_.size());
    buffer_.clear();
  }
  std::unique_ptr<toollib::HostFile> file_;
  std::string buffer_;
};

// One merge: slot k holds the current line of the k-th run of the group,
// heap[1..n] the slots that still have one, ordered by keycmp.
class Merge {
 public:
  Merge(std::int64_t first, std::int64_t last, std::int64_t out)
      : first_(first), nruns_(static_cast<int>(last - first + 1)), out_(out) {}

  // Runs the merge and notes its first failure under the given order.
  void run(std::int64_t order, Failures& failures) {
    if (!openruns(order, failures)) return;
    std::string name = runname(out_);
    try {
      output_.create(name);
    } catch (const toollib::HostError&) {
      failures.note(order, name + std::string(toollib::MSG_CANNOT_CREATE), false);
      return;
    }
    try {
      mergeruns();
      output_.close();
      dropruns();
    } catch (const toollib::HostError& e) {
      failures.note(order, e.what(), true);
    }
  }

 private:
  bool openruns(std::int64_t order, Failures& failures) {
    for (int k = 1; k <= nruns_; ++k) {
      std::string name = runname(first_ + k - 1);
      try {
        input_[static_cast<std::size_t>(k)].open(name);
      } catch (const toollib::HostError&) {
        failures.note(order, name + std::string(toollib::MSG_CANNOT_OPEN), false);
        return false;
      }
    }
    return true;
  }

  std::string_view slotline(int k) const { return slot_[static_cast<std::size_t>(k)]; }

  bool getslot(int k) {
    auto i = static_cast<std::size_t>(k);
    return input_[i].getline(slot_[i]);
  }

  // Restores heap order after heap[1] has changed. A parent whose key
  // equals a child's stays; of two equal children the left one is taken.
  void siftdown(int n) {
    int i = 1;
    int j = 2;
    while (j <= n) {
      if (j < n && keycmp(slotline(heap_[j]), slotline(heap_[j + 1])) > 0) ++j;
      if (keycmp(slotline(heap_[i]), slotline(heap_[j])) <= 0) break;
      std::swap(heap_[i], heap_[j]);
      i = j;
      j = 2 * i;
    }
  }

  // The first lines are ordered by the run sort, which leaves a heap; then
  // the smallest line is written and replaced by the next of its run, or,
  // when that run is done, by the last heap entry.
  void mergeruns() {
    int n = 0;
    for (int k = 1; k <= nruns_; ++k)
      if (getslot(k)) heap_[static_cast<std::size_t>(++n)] = k;
    linesort(std::span<int>(heap_), n, [this](int k) { return slotline(k); });
    while (n >= 1) {
      int k = heap_[1];
      output_.put(slotline(k));
      if (!getslot(k)) heap_[1] = heap_[static_cast<std::size_t>(n--)];
      siftdown(n);
    }
  }

  // The output is complete and closed before its inputs go.
  void dropruns() {
    for (int k = 1; k <= nruns_; ++k) {
      input_[static_cast<std::size_t>(k)].close();
      toollib::host().deletefile(runname(first_ + k - 1));
    }
  }

  std::int64_t first_;
  int nruns_;
  std::int64_t out_;
  std::array<Input, MERGE_WIDTH + 1> input_;
  std::array<std::string, MERGE_WIDTH + 1> slot_;
  std::array<int, MERGE_WIDTH + 1> heap_{};
  Output output_;
};

struct Drain {
  Workers& workers;
  ~Drain() { workers.wait(); }
};

}  // namespace

std::int64_t mergephase(std::int64_t lastrun, Workers& workers, Failures& failures) {
  const std::int64_t runs = lastrun;  // made by the run phase
  std::int64_t merges = 0;
  for (std::int64_t next = 1, last = runs; next < last; next += MERGE_WIDTH, ++last) ++merges;
  // done[m]: merge m has ended, so run runs + m is complete.
  std::vector<std::atomic<bool>> done(static_cast<std::size_t>(merges) + 1);
  auto complete = [&](std::int64_t run) {
    return run <= runs || done[static_cast<std::size_t>(run - runs)].load();
  };
  Drain drain{workers};
  std::int64_t nextmerge = 1;
  for (std::int64_t m = 1; m <= merges; ++m, nextmerge += MERGE_WIDTH) {
    std::int64_t first = nextmerge;
    std::int64_t last = std::min(nextmerge + MERGE_WIDTH - 1, lastrun);
    workers.waituntil([&] {
      if (failures.any()) return true;
      for (std::int64_t run = first; run <= last; ++run)
        if (!complete(run)) return false;
      return true;
    });
    if (failures.any()) break;
    std::int64_t out = ++lastrun;
    workers.submit([first, last, out, runs, m, &done, &failures] {
      Merge(first, last, out).run(runs + m, failures);
      done[static_cast<std::size_t>(m)] = true;
    });
  }
  workers.wait();
  failures.raise();
  return lastrun;
}

}  // namespace sorttool
