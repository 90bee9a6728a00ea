// A bounded stream of bytes from one thread to another, in memory: the last
// merge reads the output of the merge before it through one while that
// merge is still running, instead of waiting for it to be written to its run
// file and read back. Each end is a HostFile, so the merge reads and writes
// it as it does a run file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "library/host.h"

namespace sorttool {

class Channel {
 public:
  explicit Channel(std::size_t capacity) : ring_(capacity) {}

  // The writing end: its close or destruction ends the stream. Writes to a
  // channel whose reader has gone are dropped.
  std::unique_ptr<toollib::HostFile> writer();
  // The reading end: read gives 0 once the writer has gone and all is read.
  // Its close or destruction lets a writer still writing go on unhindered.
  std::unique_ptr<toollib::HostFile> reader();

  void put(const unsigned char* buf, std::size_t n);
  std::size_t take(unsigned char* buf, std::size_t n);
  void endwriting();
  void endreading();

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<unsigned char> ring_;
  std::size_t head_ = 0;  // next byte to take
  std::size_t size_ = 0;  // bytes held
  bool written_ = false;  // the writer has gone
  bool abandoned_ = false;  // the reader has gone
};

}  // namespace sorttool
