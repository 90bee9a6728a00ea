// A bounded stream of bytes from one thread to another, in memory: the last
// merge reads the output of the merge before it through one while that
// merge is still running, instead of waiting for it to be written to its run
// file and read back. Each end is a HostFile, so the merges read and write
// it as they do a run file.
//
// The stream owns both ends from its creation. An end is handed out once;
// an end closed or destroyed tells the other side: the writer's further
// writes are dropped, and the reader sees the end of the input once it has
// every byte written, the end of a writer that closed its end, or
// WriterFailed, that of a writer destroyed unclosed (its work failed, or it
// was never handed out), so that a merge never takes a part for the whole. Whatever ends
// the stream still holds when it goes are released then, so a writer blocked
// on a full stream is let go on every way out of its owner's scope.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>

#include "library/host.h"

namespace sorttool {

// What the reader of a failed writer's stream meets at its end. The writer's
// failure is noted first in the sequential order, so this is never the one
// reported.
struct WriterFailed : std::runtime_error {
  WriterFailed() : std::runtime_error("the merge writing a stream failed") {}
};

class Stream {
 public:
  explicit Stream(std::size_t capacity);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  std::unique_ptr<toollib::HostFile> takewriter() { return std::move(writer_); }
  std::unique_ptr<toollib::HostFile> takereader() { return std::move(reader_); }

 private:
  std::unique_ptr<toollib::HostFile> writer_;
  std::unique_ptr<toollib::HostFile> reader_;
};

}  // namespace sorttool
