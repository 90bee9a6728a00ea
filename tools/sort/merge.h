// The merge of up to MERGE_WIDTH sorted runs, shared by the merges of run
// files and by the first merges, which take their five runs straight from
// memory. A source hands out its lines in order as views that stay valid
// until its next call; the merge keeps each source's current line (its
// slot) and a heap of the sources that still have one.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "library/host.h"
#include "tools/sort/sort.h"

namespace sorttool {

// A run file read in blocks. A line that lies in the block is handed out in
// place; one that crosses blocks is put together first. A last line
// without "\n" is given one, as the library's streams do.
class FileSource {
 public:
  void open(const std::string& name) { attach(toollib::host().openread(name)); }
  void attach(std::unique_ptr<toollib::HostFile> file) {
    file_ = std::move(file);
    block_ = std::make_unique_for_overwrite<char[]>(FILE_BLOCK);
  }
  void close() { file_.reset(); }

  bool next(std::string_view& line) {
    carry_.clear();
    for (;;) {
      if (pos_ == end_) {
        pos_ = 0;
        end_ = file_->read(reinterpret_cast<unsigned char*>(block_.get()), FILE_BLOCK);
        if (end_ == 0) {
          if (carry_.empty()) return false;
          carry_ += '\n';
          line = carry_;
          return true;
        }
      }
      const char* start = block_.get() + pos_;
      auto nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
      std::size_t n = nl != nullptr ? static_cast<std::size_t>(nl - start) + 1 : end_ - pos_;
      pos_ += n;
      if (nl != nullptr && carry_.empty()) {
        line = std::string_view(start, n);
        return true;
      }
      carry_.append(start, n);
      if (nl != nullptr) {
        line = carry_;
        return true;
      }
    }
  }

 private:
  std::unique_ptr<toollib::HostFile> file_;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::string carry_;
};

// A sorted run still in memory: its lines in table order.
class MemorySource {
 public:
  MemorySource() = default;
  explicit MemorySource(std::span<const std::string_view> lines) : lines_(lines) {}
  bool next(std::string_view& line) {
    if (at_ == lines_.size()) return false;
    line = lines_[at_++];
    return true;
  }

 private:
  std::span<const std::string_view> lines_;
  std::size_t at_ = 0;
};

// A run file written in blocks.
class Output {
 public:
  void create(const std::string& name) {
    auto file = toollib::host().openwrite(name);
    file->truncate();
    attach(std::move(file));
  }
  void attach(std::unique_ptr<toollib::HostFile> file) {
    file_ = std::move(file);
    buffer_.reserve(2 * FILE_BLOCK);
  }
  void put(std::string_view line) {
    buffer_ += line;
    if (buffer_.size() >= FILE_BLOCK) drain();
  }
  // The close is checked: what the system reports only then is a write
  // failure like any other.
  void close() {
    drain();
    file_->close();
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

class Failures;

// Creates run file n for out, or the file of the given name that stands in
// for it; false, with "stempN: cannot create file" noted under n, when it
// cannot be created.
bool newrun(std::int64_t n, Output& out, Failures& failures, const std::string& file = {});

using Slots = std::array<std::string_view, MERGE_WIDTH + 1>;
using Heap = std::array<int, MERGE_WIDTH + 1>;

// Restores heap order after heap[1] has changed. A parent whose key equals a
// child's stays; of two equal children the left one is taken.
inline void siftdown(Heap& heap, int n, const Slots& slot) {
  int i = 1;
  int j = 2;
  while (j <= n) {
    if (j < n && keycmp(slot[heap[j]], slot[heap[j + 1]]) > 0) ++j;
    if (keycmp(slot[heap[i]], slot[heap[j]]) <= 0) break;
    std::swap(heap[i], heap[j]);
    i = j;
    j = 2 * i;
  }
}

// Merges input[1..nruns] into out. The first lines are ordered by the run
// sort, which leaves a heap; then the smallest line is written and replaced
// by the next of its run, or, when that run is done, by the last heap entry.
template <class Source>
void mergeruns(std::array<Source, MERGE_WIDTH + 1>& input, int nruns, Output& out) {
  Slots slot;
  Heap heap{};
  int n = 0;
  for (int k = 1; k <= nruns; ++k)
    if (input[static_cast<std::size_t>(k)].next(slot[static_cast<std::size_t>(k)]))
      heap[static_cast<std::size_t>(++n)] = k;
  linesort(std::span<int>(heap), n, [&slot](int k) { return slot[static_cast<std::size_t>(k)]; });
  while (n >= 1) {
    auto k = static_cast<std::size_t>(heap[1]);
    out.put(slot[k]);
    if (!input[k].next(slot[k])) heap[1] = heap[static_cast<std::size_t>(n--)];
    siftdown(heap, n, slot);
  }
}

}  // namespace sorttool
